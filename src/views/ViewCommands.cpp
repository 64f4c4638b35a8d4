#include "views/ViewCommands.h"

#include "views/ElementForm.h"
#include "views/QueueForm.h"

#include "desktop/DesktopLibrary.h"
#include "desktop/OrvekForm.h"

#include <memory>

namespace orvek {
namespace {

std::unique_ptr<TElementForm> elementForm;
std::unique_ptr<TQueueForm> queueForm;

void Present(QWidget& view) {
    view.showNormal();
    view.raise();
    view.activateWindow();
}

// Runs between two events (the dispatcher processes messages then), so no process is half
// way through a library operation while a view reads the registries.
void InterruptRun() {
    if (TOrvekForm* main = MainForm()) main->GoInterruptSimulation();
}

} // namespace

void ShowElements() {
    InterruptRun();
    if (!elementForm)
        elementForm = std::make_unique<TElementForm>();
    else
        elementForm->ResetGrid();
    elementForm->FillFromAllElements();
    Present(*elementForm);
}

void ShowQueues() {
    InterruptRun();
    if (!queueForm)
        queueForm = std::make_unique<TQueueForm>();
    else
        queueForm->ResetGrid();
    queueForm->FillFromQueueRing();
    Present(*queueForm);
}

TElementForm* ElementForm() {
    return elementForm.get();
}
TQueueForm* QueueForm() {
    return queueForm.get();
}

void ViewsShutDown() {
    elementForm.reset();
    queueForm.reset();
}

} // namespace orvek
