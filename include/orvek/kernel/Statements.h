#pragma once
// The statements with which a process acts on itself. Each one outside any process is a
// fatal model error.

namespace orvek {

class OrvekProcessElement;

void Hold(double duration); // continue at Now() + duration
void StandBy();             // wait on the state list; test the condition again when activated
// Out of the schedule, status Passive, until another process resumes the element (Resume):
// waiting that costs nothing while it lasts, where StandBy is activated after every event.
void Passivate();
[[noreturn]] void Finish();           // end the process; the element stays ("Data")
[[noreturn]] void FinishAndDestroy(); // end the process; the element is destroyed at the next dispatch

// The clock, and the element whose process runs (nullptr between events). Both need a
// kernel: without one, a fatal model error, as for every statement above.
double Now();
OrvekProcessElement* CurrentElement();

} // namespace orvek
