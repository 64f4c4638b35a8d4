// A small model run headless with tracing to standard output: two clerks serve, one
// supervisor waits on the state list until both have served three customers.

#include "Dispatcher.h"
#include "Kernel.h"
#include "OrvekProcessElement.h"
#include "Statements.h"
#include "Trace.h"

#include <iostream>

using namespace orvek;

namespace {

// Customers served by each clerk, the state the supervisor's condition reads.
int served[2] = {0, 0};

class Clerk : public OrvekProcessElement {
public:
    Clerk(int index, double serviceTime)
        : OrvekProcessElement("Clerk" + std::to_string(index + 1), Now()), index_(index), serviceTime_(serviceTime) {}
    void Process() override {
        for (;;) {
            Hold(serviceTime_);
            // Counted after the hold, so a service still going on is not included.
            ++served[index_];
        }
    }

private:
    int index_;
    double serviceTime_;
};

class Supervisor : public OrvekProcessElement {
public:
    Supervisor() : OrvekProcessElement("Supervisor", Now()) {}
    // Counted from the start, Clerk1 ends its third service at 2.5 * 3 = 7.5 and Clerk2 at 4 * 3 =
    // 12, so the wait ends at 12, when Clerk1 has already served four.
    void Process() override {
        while (served[0] < 3 || served[1] < 3) StandBy();
        WriteTraceLine(ClockText12(Now()) + " both clerks have served three customers");
        // The clerks loop for ever, so it is this stop time that ends the run.
        SetStopTime(Now());
        Finish();
    }
};

} // namespace

int main() {
    // Comes before the elements are made, since their constructors read the clock.
    KernelStartUp();
    Trace().TraceOn = true;
    SetTracePane([](const std::string& line) { std::cout << line << '\n'; });
    Clerk first(0, 2.5), second(1, 4.0);
    Supervisor supervisor;
    first.ScheduleProcess(0);
    second.ScheduleProcess(0);
    supervisor.ScheduleProcess(0);
    RunSimulation();
    std::cout << "Run ended at " << FormatFixed(Now(), 2) << " after " << ActivationCount() << " activations\n";
    KernelShutDown();
}
