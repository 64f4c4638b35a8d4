#pragma once
// The commands behind the main window's status-bar panels: each interrupts a running
// simulation, fills its view from the registries and shows it. The views are made at
// their first opening and live until ViewsShutDown.

namespace orvek {

class TElementForm;
class TQueueForm;

void ShowElements();
void ShowQueues();
TElementForm* ElementForm(); // nullptr until first opened
TQueueForm* QueueForm();     // nullptr until first opened
void ViewsShutDown();        // before the QApplication goes

} // namespace orvek
