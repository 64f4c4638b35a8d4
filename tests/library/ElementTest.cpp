// Elements: unique names, creation and destruction with their traces and counts, queue
// times, the model's own trace lines.

#include "LibraryFixture.h"

#include <orvek/kernel/TextFormat.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace orvek::testing {
namespace {

using ElementTest = LibraryTest;

// Three classes: one with a process of its own, one with another, one inheriting the first.
class Generator : public OrvekElement {
public:
    // The pointer to the process body is part of what names are numbered by, together with the
    // base name. FastGenerator passes through this constructor, so it hands over the same body and
    // shares the numbering.
    explicit Generator(const std::string& name) : OrvekElement(name, &Generator::Process) {}
    void Process() override { Finish(); }
};
class Keeper : public OrvekElement {
public:
    explicit Keeper(const std::string& name) : OrvekElement(name, &Keeper::Process) {}
    void Process() override { Finish(); }
};
class FastGenerator : public Generator {
public:
    explicit FastGenerator(const std::string& name) : Generator(name) {}
};
class Boat : public OrvekElement { // inherits the library's default process, as Item does
public:
    // Boat declares no Process, so this expression names the inherited member, the same body that
    // Item has. The two classes therefore share one sequence of numbers.
    explicit Boat(const std::string& name) : OrvekElement(name, &Boat::Process) {}
};

TEST_F(ElementTest, NamesAreNumberedPerBaseNameAndProcessBody) {
    struct Case {
        std::function<OrvekElement*()> make;
        const char* expected;
    };
    // The order matters, since a number depends on the cases before it. Generator and
    // FastGenerator together take Ship to Ship5, while Keeper counts separately and gets Ship and
    // later Ship2.
    const Case cases[] = {
        {[this] { return Make<Generator>("Ship"); }, "Ship"},
        {[this] { return Make<Generator>(" Ship"); }, "Ship2"},
        {[this] { return Make<Generator>("Ship "); }, "Ship3"},
        {[this] { return Make<Keeper>("Ship"); }, "Ship"},           // another process body
        {[this] { return Make<FastGenerator>("Ship"); }, "Ship4"},   // the same body, inherited
        {[this] { return Make<Generator>("\tShip\r\n"); }, "Ship5"}, // control characters trimmed
        {[this] { return Make<Generator>("ship"); }, "ship"},        // case-sensitive
        {[this] { return Make<Item>("Ship"); }, "Ship"},             // the default process
        {[this] { return Make<Boat>("Ship"); }, "Ship2"},            // shares the default process
        {[this] { return Make<Keeper>("Ship"); }, "Ship2"},
        {[this] { return Make<Generator>("Ship 2"); }, "Ship 2"}, // inner blanks stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.make()->Name, c.expected);

    // The registry lists each base name with each body once, in order of first use.
    std::vector<std::pair<std::string, int>> records;
    // Created counts the elements per record, not per class: the first Ship has 5, Keeper's has 2
    // and the default process has 2, one Item and one Boat. "Ship 2" with a blank is a base name
    // of its own, not a numbered Ship.
    for (const TElementClass* record = FirstElementClass(); record; record = record->Next)
        records.emplace_back(record->Name, record->Created);
    EXPECT_EQ(records, (std::vector<std::pair<std::string, int>>{
                           {"Ship", 5}, {"Ship", 2}, {"ship", 1}, {"Ship", 2}, {"Ship 2", 1}}));
}

TEST_F(ElementTest, StartUpStartsTheNumberingAfresh) {
    EXPECT_EQ(Make<Generator>("Ship")->Name, "Ship");
    EXPECT_EQ(Make<Generator>("Ship")->Name, "Ship2");
    elements.clear();
    ElementRegistriesStartUp();
    EXPECT_EQ(Make<Generator>("Ship")->Name, "Ship");
}

TEST_F(ElementTest, CreationEntersElementsUntracedAndShowsTheCount) {
    Make<Item>("First");
    SetClock(3);
    TraceOn();
    // Tracing was turned on after First was made, so one line is expected. Second also enters the
    // queue of all elements, but that entry writes no line, and TraceEnabled is true again
    // afterwards.
    Item* second = Make<Item>("Second");
    EXPECT_EQ(AllElements().Length(), 2);
    EXPECT_EQ(elementCountText, "Elements: 2");
    EXPECT_EQ(lines, (std::vector<std::string>{"        3.00 Second created"}));
    EXPECT_TRUE(Trace().TraceEnabled);

    EXPECT_EQ(second->Status, esData);
    EXPECT_EQ(second->StatusToString(), "Data");
    EXPECT_DOUBLE_EQ(second->CreationTime, 3);
    EXPECT_EQ(second->EventTime, Never);
    EXPECT_EQ(second->RemainingTime(), -1);
    EXPECT_FALSE(second->Claiming());
    EXPECT_EQ(AllElements().LastElement(), second);
    // The membership before the head is that of the last element. Its entry time is 3, the clock
    // when Second was created, whereas First entered before the clock was set.
    EXPECT_DOUBLE_EQ(AllElements().Head().Prev()->EntryTime(), 3);
    EXPECT_EQ(second->Memberships().NextMembership()->Queue(), &AllElements());
    EXPECT_TRUE(second->IsInQueue(AllElements()));
}

TEST_F(ElementTest, DestructionLeavesEveryQueueInOrderOfEntryAndCountsEachDeparture) {
    OrvekQueue* left = MakeQueue("Left");
    OrvekQueue* lock = MakeQueue("Lock");
    Item* stays = Make<Item>("Stays");
    // Owned by the test itself, so that it can be destroyed at a chosen clock.
    auto leaving = std::make_unique<Item>("Ship");
    leaving->EnterQueue(*lock);
    SetClock(2);
    leaving->EnterQueue(*left);
    stays->EnterQueue(*left);
    SetClock(6);
    TraceOn();
    leaving.reset();

    // The queues are left in the order in which the ship entered them: Elements at creation, Lock
    // at 0, Left at 2. Left was made before Lock, so the order of making the queues would give a
    // different result.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"        6.00 Ship out of Elements", "        6.00 Ship out of Lock",
                                        "        6.00 Ship out of Left"}));
    EXPECT_EQ(elementCountText, "Elements: 1");
    EXPECT_EQ(AllElements().Length(), 1);
    EXPECT_EQ(AllElements().TotalPassed(), 1);
    EXPECT_EQ(lock->Length(), 0);
    EXPECT_EQ(lock->TotalPassed(), 1);
    // Leaving through destruction counts as a normal departure: the wait in Lock is 6 - 0 = 6 and
    // the one in Left is 6 - 2 = 4.
    EXPECT_DOUBLE_EQ(lock->MaxWaitingTime(), 6);
    EXPECT_EQ(left->Length(), 1);
    EXPECT_EQ(left->FirstElement(), stays);
    EXPECT_DOUBLE_EQ(left->MaxWaitingTime(), 4);
}

// A queue class whose Remove does nothing: destroying its member must still end.
class StickyQueue : public OrvekQueue {
public:
    using OrvekQueue::OrvekQueue;
    void Remove(OrvekElement*) override {}
};

TEST_F(ElementTest, DestructionEndsEvenWhenAQueueClassKeepsItsMembers) {
    StickyQueue sticky("Sticky");
    auto item = std::make_unique<Item>();
    item->EnterQueue(sticky);
    // LeaveQueue ends in the empty Remove, so the item stays a member. A destructor that repeated
    // this until no membership was left would loop forever; it has to get the item out in spite of
    // the override, and the departure still counts.
    item->LeaveQueue(sticky);
    EXPECT_EQ(sticky.Length(), 1);
    item.reset();
    EXPECT_EQ(sticky.Length(), 0);
    EXPECT_EQ(sticky.TotalPassed(), 1);
}

TEST_F(ElementTest, QueueTimeIsTheClockAtEntry) {
    OrvekQueue* lock = MakeQueue("Lock");
    OrvekQueue* left = MakeQueue("Left");
    Item* ship = Make<Item>("Ship");
    SetClock(4.5);
    ship->EnterQueue(*left);
    SetClock(7);
    ship->EnterQueue(*lock);
    // Moves the clock far from both entries, so a waiting time would show: for Left it would be
    // 95.5 and not 4.5.
    SetClock(100);
    EXPECT_DOUBLE_EQ(ship->QueueTime(*left), 4.5);
    EXPECT_DOUBLE_EQ(ship->QueueTime(*lock), 7);
}

TEST_F(ElementTest, WriteTraceWritesWhetherTracingIsOnOrNot) {
    Item* ship = Make<Item>("Ship");
    SetClock(1234.567);
    ship->WriteTrace("waits for the lock");
    TraceOn();
    ship->WriteTrace("enters");
    EXPECT_EQ(lines,
              (std::vector<std::string>{"     1234.57 Ship waits for the lock", "     1234.57 Ship enters"}));
}

TEST_F(ElementTest, WriteTraceGoesToTheTraceFileWithoutTheTimeOfDay) {
    // A writable array, because mkstemp replaces the X characters in place. It also creates the
    // file, and its descriptor is closed so that the trace can open the file by name.
    char name[] = "/tmp/orvek-trace-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    Trace().OutputToFile = true;
    Trace().OutputName = name;
    SetWallTimeText([] { return "12:00:00"; });
    TraceOn();
    Item* ship = Make<Item>("Ship");
    ship->WriteTrace("own line");
    SetWallTimeText(nullptr);

    std::ifstream file(name);
    std::vector<std::string> written;
    for (std::string line; std::getline(file, line);)
        written.push_back(line);
    std::remove(name);
    // The creation line carries the time of day, while the model's own line has just the clock.
    // Both go to the file, in the order written, and none reaches the pane.
    EXPECT_EQ(written,
              (std::vector<std::string>{"12:00:00/        0.00 Ship created", "        0.00 Ship own line"}));
    EXPECT_TRUE(lines.empty());
}

TEST_F(ElementTest, StatusTexts) {
    const std::pair<TElementStatus, const char*> cases[] = {
        {esData, "Data"},
        {esClaiming, "Claiming"},
        {esPassive, "Passive"},
        {esInterrupted, "Interrupted"},
        {esScheduledOnTime, "Scheduled on Time"},
        {esScheduledOnState, "Scheduled on State"},
        {esCurrent, "Current"},
    };
    Item* item = Make<Item>();
    for (const auto& [status, text] : cases) {
        item->Status = status;
        EXPECT_EQ(item->StatusToString(), text);
        EXPECT_EQ(StatusToString(status), text);
    }
    // The loop leaves the item marked as current, which it is not, so the status is put back
    // before the item is destroyed.
    item->Status = esData;
}

TEST_F(ElementTest, ElementsAndQueuesMayOutliveTheRegistries) {
    auto queue = std::make_unique<OrvekQueue>("Late");
    auto item = std::make_unique<Item>();
    item->EnterQueue(*queue);
    // Shutting down detaches what still exists: the queue loses its link and the item leaves
    // Elements. Its membership of the test's own queue stays, and destroying the item afterwards
    // still counts as a departure there.
    ElementRegistriesShutDown();
    EXPECT_FALSE(ElementRegistriesStarted());
    EXPECT_EQ(queue->Link(), nullptr);
    EXPECT_EQ(item->Memberships().NextMembership()->Queue(), queue.get()); // out of Elements
    item.reset();
    EXPECT_EQ(queue->TotalPassed(), 1);
    queue.reset();
    EXPECT_EQ(QueueCount(), 0);
    ElementRegistriesStartUp();
}

using ElementDeathTest = LibraryTest;

TEST_F(ElementDeathTest, ElementsAndQueuesNeedTheRegistries) {
    // Shut down in the test process, so that both child processes begin without registries. Either
    // constructor must end the program with the same message.
    ElementRegistriesShutDown();
    const std::string message =
        "Error(Create): the element and queue registries are not started (ElementRegistriesStartUp)";
    EXPECT_EXIT(Item("Early"), ::testing::ExitedWithCode(255), Exactly(message));
    EXPECT_EXIT(OrvekQueue("Early"), ::testing::ExitedWithCode(255), Exactly(message));
    ElementRegistriesStartUp();
}

} // namespace
} // namespace orvek::testing
