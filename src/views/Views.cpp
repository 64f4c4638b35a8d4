#include <orvek/views/Views.h>

#include "views/ElementForm.h"
#include "views/QueueForm.h"

namespace orvek {
ViewSet::ViewSet(std::function<void()> interruptRun, std::function<QRect()> keepClear)
    : interruptRun_(std::move(interruptRun)), keepClear_(std::move(keepClear)) {}

void ViewSet::Present(QWidget& view, bool first) {
    if (first && keepClear_) {
        // Opened over the main window's menu, a view would hide the Resume its opening made
        // necessary: it starts below the menu instead (where the user puts it later stays).
        const QRect clear = keepClear_();
        if (clear.isValid() && view.frameGeometry().intersects(clear)) view.move(view.x(), clear.bottom() + 1);
    }
    view.showNormal();
    view.raise();
    view.activateWindow();
}

ViewSet::~ViewSet() = default;

// The interrupt comes first: the dispatcher processes messages only between two events, so
// no process is then half way through a library operation while a view reads the registries.
void ViewSet::ShowElements() {
    if (interruptRun_) interruptRun_();
    const bool first = !elementForm_;
    if (first)
        elementForm_ = std::make_unique<TElementForm>();
    else
        elementForm_->ResetGrid();
    elementForm_->FillFromAllElements();
    Present(*elementForm_, first);
}

void ViewSet::ShowQueues() {
    if (interruptRun_) interruptRun_();
    const bool first = !queueForm_;
    if (first)
        queueForm_ = std::make_unique<TQueueForm>();
    else
        queueForm_->ResetGrid();
    queueForm_->FillFromQueueRing();
    Present(*queueForm_, first);
}

} // namespace orvek
