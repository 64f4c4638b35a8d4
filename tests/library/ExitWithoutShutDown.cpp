// A model program whose queues and elements are static objects and whose main starts the
// kernel and the registries, runs a little and simply returns. The C++ runtime then destroys
// the model's objects in an order of its own choosing relative to the library's: those at
// this file's namespace scope go after the library's own objects (they are initialised
// first, whatever order the linker gives the files), the function-local ones before them.
// One element of each kind still has a suspended process. With the argument "owner" the
// shut-down calls come from the destructor of a static object instead, as in a program
// written as an object that owns the kernel and the registries.
//
// The program must end with exit code 0, having unwound both suspended processes; under the
// sanitizers it must report nothing.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/ElementRegistries.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace orvek;

// Initialised before the objects of every other file, so destroyed after them.
#define BEFORE_THE_LIBRARY __attribute__((init_priority(101)))

namespace {

bool mainReturned = false;
int unwoundProcesses = 0;
int linesAfterMain = 0;

// Initialised first of this file's objects, so destroyed last: the verdict on what went before.
struct Verdict {
    ~Verdict() {
        if (unwoundProcesses != 2) {
            std::fprintf(stderr, "%d of 2 suspended processes were unwound\n", unwoundProcesses);
            std::_Exit(1);
        }
        if (linesAfterMain == 0) {
            std::fputs("nothing was traced after main returned\n", stderr);
            std::_Exit(1);
        }
    }
} verdict BEFORE_THE_LIBRARY;

struct CountsUnwinding {
    ~CountsUnwinding() { ++unwoundProcesses; }
};

class Sleeper : public OrvekElement {
public:
    Sleeper(const std::string& name, OrvekQueue& bed) : OrvekElement(name, &Sleeper::Process), bed_(bed) {}
    void Process() override {
        CountsUnwinding counts;
        const std::string dream(100, 'z'); // memory that only this process's stack refers to
        EnterQueue(bed_);
        Hold(1000); // far beyond the end of the run
        std::fputs(dream.c_str(), stdout);
    }

private:
    OrvekQueue& bed_;
};

class Idler : public OrvekElement {
public:
    explicit Idler(const std::string& name) : OrvekElement(name, &Idler::Process) {}
};

std::optional<OrvekQueue> bed BEFORE_THE_LIBRARY;
std::optional<Sleeper> sleeper BEFORE_THE_LIBRARY;

// In "owner" mode: the program's owner of the kernel and the registries.
struct ShutDownAtExit {
    bool active = false;
    ~ShutDownAtExit() {
        if (!active) return;
        ElementRegistriesShutDown();
        KernelShutDown();
    }
} owner BEFORE_THE_LIBRARY;

std::optional<Idler> idler BEFORE_THE_LIBRARY;

OrvekQueue& Hall() {
    static OrvekQueue hall("Hall");
    return hall;
}

Sleeper& Guest() {
    static Sleeper guest("Guest", Hall());
    return guest;
}

} // namespace

int main(int argc, char** argv) {
    owner.active = argc > 1 && std::strcmp(argv[1], "owner") == 0;
    KernelStartUp();
    // Sinks whose state lives on the heap, as real ones' does.
    SetTracePane([prefix = std::string("traced after main returned: ")](const std::string& line) {
        if (!mainReturned) return;
        ++linesAfterMain;
        std::printf("%s%s\n", prefix.c_str(), line.c_str());
    });
    SetQueueCountSink([last = std::string(40, ' ')](const std::string& text) mutable { last = text; });
    SetElementCountSink([last = std::string(40, ' ')](const std::string& text) mutable { last = text; });
    Trace().TraceOn = true;
    ElementRegistriesStartUp();

    bed.emplace("Bed");
    sleeper.emplace("Sleeper", *bed);
    idler.emplace("Idler");
    idler->EnterQueue(*bed);
    idler->EnterQueue(Hall());
    sleeper->Start(0);
    Guest().Start(1);

    SetStopTime(5);
    RunSimulation();
    mainReturned = true;
    return 0;
}
