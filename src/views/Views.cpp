#include "views/Views.h"

#include "views/ElementForm.h"
#include "views/QueueForm.h"

namespace orvek {
namespace {

void Present(QWidget& view) {
    view.showNormal();
    view.raise();
    view.activateWindow();
}

} // namespace

TViews::TViews(std::function<void()> interruptRun) : interruptRun_(std::move(interruptRun)) {}

TViews::~TViews() = default;

// The interrupt comes first: the dispatcher processes messages only between two events, so
// no process is then half way through a library operation while a view reads the registries.
void TViews::ShowElements() {
    if (interruptRun_) interruptRun_();
    if (!elementForm_)
        elementForm_ = std::make_unique<TElementForm>();
    else
        elementForm_->ResetGrid();
    elementForm_->FillFromAllElements();
    Present(*elementForm_);
}

void TViews::ShowQueues() {
    if (interruptRun_) interruptRun_();
    if (!queueForm_)
        queueForm_ = std::make_unique<TQueueForm>();
    else
        queueForm_->ResetGrid();
    queueForm_->FillFromQueueRing();
    Present(*queueForm_);
}

} // namespace orvek
