/*
 * Turns a model error's id and its arguments into one line of text, has the host show it and ends
 * the program. A constant catalogue holds a text for an id at the position of the id's value, and
 * a check at compile time compares the two. ModelError builds the text first, on the stack of
 * whoever failed, and only then moves to the dispatcher's stack to hand it to the host. The two
 * functions at the end fix the argument order for errors about times and go the same way, so
 * control does not come back from them either.
 */
#include "kernel/ModelError.h"

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/OrvekProcessElement.h>
#include "kernel/CurrentKernel.h"

#include <cstdlib>
#include <vector>

namespace orvek {
namespace {

// One row of the catalogue. The id repeats what the row's position already says; it is there so
// that the compiler can compare the two.
struct CatalogueEntry {
    ModelErrorId id;
    bool clock; // the text begins with the clock
    // %1 to %9 stand for the arguments by position, and the same one may occur more than once.
    const char* text;
};

// The texts of the model errors, in the order of ModelErrorId.
constexpr CatalogueEntry catalogue[] = {
    {ModelErrorId::NoCurrentElement, false, "Error(%1): no current Element"},
    {ModelErrorId::TimeNotANumber, true, "Error(%1): the time given for %2 is not a number"},
    {ModelErrorId::DestroyedWhileRunning, true,
     "Error: %1 destroyed while its process runs; end it with FinishAndDestroy"},
    {ModelErrorId::StackSizeUnusable, true,
     "Error: %1 asks for a stack of %2 bytes; StackSize() must be between 1 and %3"},
    {ModelErrorId::NoMemoryForStack, true, "Error: no memory for a stack of %1 bytes for the process of %2"},
    {ModelErrorId::StackOverflow, true,
     "Error: the process of %1 ran past the end of its stack of %2 KiB; give its class a larger StackSize()"},
    {ModelErrorId::UnguardedStackOverflow, true,
     "Error: the process of %1 ran past the end of its stack of %2 KiB; give its class a larger "
     "StackSize(). (This system has no guard regions and too many processes for a guard page below "
     "every stack: below this one an overrun is caught when the process suspends or ends, and only if it "
     "touched the 4 KiB zone.)"},
    {ModelErrorId::IgnoredDiscard, true,
     "Error: the process of %1 went on after it was discarded: a catch (...) in it must rethrow, so "
     "that the process can be unwound"},
    {ModelErrorId::ProcessException, true, "Error: the process of %1 ended with an exception: %2"},
    {ModelErrorId::StartScheduled, true, "Error(StartProcess): %1 already scheduled"},
    {ModelErrorId::StartPassive, true, "Error(StartProcess): %1 passive or waiting"},
    {ModelErrorId::ResumeNotPassive, true, "Error(ResumeProcess): %1 not passive"},
    {ModelErrorId::ResumeBeforeNow, true, "Error(ResumeProcess): %1 resumes before now"},
    {ModelErrorId::StopData, false, "Error(Stop): State of %1 is DATA"},
    {ModelErrorId::CancelNotScheduled, false, "Error(Cancel): %1 is not scheduled or interrupted"},
    {ModelErrorId::InterruptNotScheduled, false,
     "Error(Interrupt): %1 is not scheduled or already interrupted"},
    {ModelErrorId::NotInQueueForTime, false, "Error(GetQueueTime): %1 is not in queue %2"},
    {ModelErrorId::RegistriesNotStarted, false,
     "Error(%1): the element and queue registries are not started (ElementRegistriesStartUp)"},
    {ModelErrorId::NilArgument, true, "Error(%1): %2 is nil (queue %3)"},
    {ModelErrorId::BeforeCompNotInQueue, true, "Error(AddBefore): BeforeComp %1 not in %2"},
    {ModelErrorId::AfterCompNotInQueue, true, "Error(AddAfter): AfterComp %1 not in %2"},
    {ModelErrorId::CannotBeRemoved, true, "Error(Remove): %1 cannot be removed  from %2"},
    {ModelErrorId::SuccessorNotInQueue, true, "Error(Successor): %1 is not in %2"},
    {ModelErrorId::PredecessorNotInQueue, true, "Error(Predecessor): %1 is not in %2"},
    {ModelErrorId::StreamNumber, false, "Error(NumberedStreamSeed): stream %1 is not between 1 and %2"},
    {ModelErrorId::StartCurrent, true,
     "Error(StartProcess): %1 already scheduled: it is the current element; a process goes on by "
     "itself, and waits with Hold, StandBy or Passivate"},
    {ModelErrorId::ResumeCurrent, true,
     "Error(ResumeProcess): %1 not passive: it is the current element; a process goes on by itself, "
     "and waits with Hold, StandBy or Passivate (which another process ends with Resume)"},
    {ModelErrorId::CancelCurrent, false,
     "Error(Cancel): %1 is not scheduled or interrupted: it is the current element; a process takes "
     "itself out of the schedule with Passivate (which another process ends with Resume)"},
    {ModelErrorId::ResourceCapacity, false, "Error(Resource): %1 needs a capacity of at least 1, not %2"},
    {ModelErrorId::ReleaseNothingInUse, true, "Error(Release): no unit of %1 is in use"},
    {ModelErrorId::ClaimantNoElement, true, "Error(Acquire): %1 is no OrvekElement and cannot wait in %2"},
    {ModelErrorId::NotMadeWithNew, true,
     "Error(%1): %2 was not made with new, so it cannot be destroyed; end its process with Finish"},
    {ModelErrorId::DestroyedWhileUnwound, true,
     "Error: %1 destroyed while its process was being unwound (by a destructor in that process); an "
     "element must outlive the unwinding of its own process"},
    {ModelErrorId::WaitWhileUnwound, true,
     "Error(%2): the process of %1 is being unwound (it was stopped, cancelled or destroyed), and a "
     "destructor run by the unwinding called %2; a process cannot wait while it is unwound"},
    {ModelErrorId::TimeAbsorbed, true,
     "Error(%1): %2 is to wait %3, which a clock at %4 cannot tell apart from no time at all in double "
     "precision; keep simulated times below 1E15"},
    {ModelErrorId::SeedZero, false,
     "Error(%1): seed %2 gives a stream of zeros; a seed must not be 0 (modulo 2^31)"},
    {ModelErrorId::ObservationNotFinite, true, "Error(Collect): %1 is not a finite number (collection %2)"},
    {ModelErrorId::ReleaseNotHeld, true, "Error(Release): %1 holds no unit of %2"},
    {ModelErrorId::NoKernel, false,
     "Error(%1): no simulation kernel: make the program (a HeadlessProgram or a DesktopProgram) "
     "before this call, and keep it while the simulation is used"},
};

// Walks the rows and compares each id with its index. It is constexpr, so the assertion below can
// evaluate it during the build.
constexpr bool InOrderOfTheIds() {
    for (std::size_t i = 0; i < std::size(catalogue); ++i)
        if (static_cast<std::size_t>(catalogue[i].id) != i) return false;
    return true;
}
// ModelErrorText picks a row by position alone, so a row out of place would show another error's
// text. With the rows of StartScheduled (9) and StartPassive (10) swapped, index 9 would hold id
// 10 and the build would stop here. A new id therefore needs its row at the same place in the
// catalogue as in the enum.
static_assert(InOrderOfTheIds());

// Arguments are matched by number, not by where they appear in the text: WaitWhileUnwound begins
// with %2, the statement, yet its caller passes the element's name first.
std::string ModelErrorText(ModelErrorId id, std::initializer_list<std::string> arguments) {
    const CatalogueEntry& entry = catalogue[static_cast<std::size_t>(id)];
    // An initializer_list has no subscript, and the placeholders need access by index.
    const std::vector<std::string> values(arguments);
    // Without a kernel there is no clock to put first (an error while a program's objects go).
    std::string text = entry.clock && kernel != nullptr ? ClockText12(kernel->status.Clock) + " " : "";
    // One pass over the text, in which inserted values are not scanned again: an element whose
    // name contains "%2" is shown with those characters unchanged.
    for (const char* c = entry.text; *c; ++c) {
        // Reading c[1] stays within the text, since a "%" at its very end is followed by the
        // terminating zero, which fails the range test. A number with no argument to match is
        // copied as it stands.
        if (*c == '%' && c[1] >= '1' && c[1] <= '9' && static_cast<std::size_t>(c[1] - '1') < values.size()) {
            // Steps on to the digit, and the loop then steps past it. For "%2" the index is '2' -
            // '1' = 1, the second argument. Only one digit is read, so "%12" would be the first
            // argument followed by a 2.
            text += values[static_cast<std::size_t>(*++c - '1')];
        } else {
            text += *c;
        }
    }
    return text;
}

} // namespace

void ModelError(ModelErrorId id, std::initializer_list<std::string> arguments) {
    const std::string text = ModelErrorText(id, arguments);
    // The lambda refers to the local text, which stays alive because this frame waits while the
    // call runs on the other stack.
    CallOnMainStack([&] { CurrentHost().Fatal(text); });
    // Running off the end of a [[noreturn]] function is undefined behaviour, so the last statement
    // must be one that cannot return.
    std::abort(); // Fatal does not return
}

// Reached from RequireTimeIsANumber when a time differs from itself, as only NaN does. NaN also
// makes every ordering comparison false, so in ScheduleProcess it would pass for a time not before
// the clock and be filed among the timed events.
void TimeIsNotANumber(const char* operation, const OrvekProcessElement& element) {
    ModelError(ModelErrorId::TimeNotANumber, {operation, element.Name});
}

// The caller has already found that the wait is lost in rounding. At 1E17, for example,
// neighbouring doubles are 16 apart, so 1E17 + 1 is 1E17 again. Both numbers are doubles, so the
// compiler would not notice them swapped: the duration fills %3 and the starting time %4.
void TimeAbsorbed(const char* operation, const OrvekProcessElement& element, double duration, double from) {
    ModelError(ModelErrorId::TimeAbsorbed,
               {operation, element.Name, ShortestText(duration), ShortestText(from)});
}

} // namespace orvek
