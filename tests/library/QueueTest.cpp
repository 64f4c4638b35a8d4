// Queues: statistics, positions of insertion, the library queues, copying, destruction,
// trace lines and the fatal errors of misuse.

#include "LibraryFixture.h"

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/TextFormat.h>

namespace orvek::testing {
namespace {

using QueueTest = LibraryTest;

// The members form a ring closed by the queue's head node, which carries no member. The walk
// therefore starts after the head and stops on meeting it again; an empty queue gives an empty
// list.
std::vector<std::string> Names(const OrvekQueue& queue) {
    std::vector<std::string> names;
    for (const TNode* node = queue.Head().Next(); node != &queue.Head(); node = node->Next())
        names.push_back(node->Element()->Name);
    return names;
}

// A stays from 0 to 20 and B from 10 to 20, so the waiting times are 20 and 10 with an average of
// 15. The queue is reset while empty at time 0, which is why the minimum length is 0.
TEST_F(QueueTest, StatisticsOfTwoElementsThatWaitedTwentyAndTen) {
    OrvekQueue* queue = MakeQueue("Lock");
    queue->ResetStatistics();
    Item* first = Make<Item>("A");
    Item* second = Make<Item>("B");
    first->EnterQueue(*queue);
    SetClock(10);
    second->EnterQueue(*queue);
    SetClock(20);
    first->LeaveQueue(*queue);
    second->LeaveQueue(*queue);

    // The second departure happens at 20 as well, so the length of 1 between the two departures
    // lasts no time and adds nothing to the average.
    EXPECT_DOUBLE_EQ(queue->AvgLength(), 1.5); // (10 x 1 + 10 x 2) / 20
    EXPECT_EQ(queue->MaxLength(), 2);
    EXPECT_EQ(queue->MinLength(), 0);
    EXPECT_EQ(queue->TotalPassed(), 2);
    EXPECT_DOUBLE_EQ(queue->AvgWaitingTime(), 15);
    EXPECT_DOUBLE_EQ(queue->MaxWaitingTime(), 20);
    EXPECT_DOUBLE_EQ(queue->MinWaitingTime(), 10);
    EXPECT_EQ(queue->DirectCount(), 0);
    EXPECT_EQ(queue->Length(), 0);
    EXPECT_DOUBLE_EQ(queue->LastChange(), 20);
}

// A run without a stop time that runs out of events ends at its last event, so the average
// length brought up to date afterwards (as a summary does) is still the run's.
TEST_F(QueueTest, AverageLengthSurvivesARunThatRunsOutOfEvents) {
    OrvekQueue* queue = MakeQueue("Q");
    Item* visitor = Make<Item>("Visitor");
    // The lambda captures the test's locals by reference. That holds because the process runs
    // inside RunSimulation below, while they are still in scope.
    Make<Actor>([&](Actor& me) {
        me.EnterQueue(*queue);
        Hold(2);
        visitor->EnterQueue(*queue);
        Hold(1);
        visitor->LeaveQueue(*queue);
        Hold(1);
        me.LeaveQueue(*queue);
    })->Start(0);
    RunSimulation();
    // The last change and the end of the run are both at 4, so this update adds nothing. Had the
    // clock run on to 8, say, the empty stretch would have pulled the average down to 5 / 8.
    queue->UpdateAverageLength();
    EXPECT_EQ(Now(), 4);
    EXPECT_DOUBLE_EQ(queue->AvgLength(), 1.25); // (2 x 1 + 1 x 2 + 1 x 1) / 4
}

// AvgLength stands at the last change; AvgLengthUntilNow counts the length held since then,
// without changing the queue.
TEST_F(QueueTest, TheAverageLengthUntilNowCountsTheLengthHeldSinceTheLastChange) {
    OrvekQueue* queue = MakeQueue("Q");
    Make<Item>()->EnterQueue(*queue);
    Make<Item>()->EnterQueue(*queue);
    // With no time elapsed there is nothing to divide by, and the answer has to be 0.
    EXPECT_EQ(queue->AvgLengthUntilNow(), 0); // no time has passed
    SetClock(10);
    // Both entries were at time 0, so the stored average has not yet seen any of the ten units
    // that passed.
    EXPECT_EQ(queue->AvgLength(), 0);
    EXPECT_DOUBLE_EQ(queue->AvgLengthUntilNow(), 2);
    EXPECT_EQ(queue->LastChange(), 0);
    // A departure is a change: it brings the stored average up to 10 before the length drops to 1.
    queue->FirstElement()->LeaveQueue(*queue); // length 1 from 10
    SetClock(40);
    EXPECT_DOUBLE_EQ(queue->AvgLengthUntilNow(), 1.25); // (10 x 2 + 30 x 1) / 40
    // The update stores what AvgLengthUntilNow only computes, so from here both must give the same
    // number.
    queue->UpdateAverageLength();
    EXPECT_EQ(queue->AvgLength(), queue->AvgLengthUntilNow());
}

// The minimum starts at Never so that the first departure can lower it, whereas the maximum and
// the average start at 0. Entering a queue touches none of them; only a departure does.
TEST_F(QueueTest, BeforeAnyDepartureTheWaitingTimesAreAtTheirStart) {
    OrvekQueue* queue = MakeQueue("Q");
    Make<Item>()->EnterQueue(*queue);
    SetClock(5);
    EXPECT_EQ(queue->MinWaitingTime(), Never);
    EXPECT_EQ(queue->MaxWaitingTime(), 0);
    EXPECT_EQ(queue->AvgWaitingTime(), 0);
    EXPECT_EQ(queue->TotalPassed(), 0);
}

// The second item enters and leaves at 8, so it waited 0. It counts as direct, yet stays in the
// number passed and in the average, and brings the minimum down to 0.
TEST_F(QueueTest, DepartureWithoutWaitingCountsAsDirectAndInTheAverage) {
    OrvekQueue* queue = MakeQueue("Q");
    Item* slow = Make<Item>();
    Item* quick = Make<Item>();
    slow->EnterQueue(*queue);
    SetClock(8);
    slow->LeaveQueue(*queue);
    quick->EnterQueue(*queue);
    quick->LeaveQueue(*queue);

    EXPECT_EQ(queue->TotalPassed(), 2);
    EXPECT_EQ(queue->DirectCount(), 1);
    EXPECT_DOUBLE_EQ(queue->AvgWaitingTime(), 4); // (8 + 0) / 2
    EXPECT_EQ(queue->MinWaitingTime(), 0);
}

// After the reset LastChange (10) lies before StatisticsStart (30). Any change to the averaging
// has to cope with that order, which does not occur without a reset.
TEST_F(QueueTest, ResetKeepsTheAverageLengthRightAndMembersKeepTheirEntryTime) {
    OrvekQueue* queue = MakeQueue("Q");
    Item* a = Make<Item>();
    Item* b = Make<Item>();
    a->EnterQueue(*queue);
    b->EnterQueue(*queue); // length 2 from 0
    SetClock(10);
    a->LeaveQueue(*queue); // length 1 from 10
    SetClock(30);
    // Minimum and maximum restart at the present length, not at 0, because one member is still
    // waiting.
    queue->ResetStatistics(); // average restarts at the length 1 that holds since 10
    EXPECT_DOUBLE_EQ(queue->AvgLength(), 1);
    EXPECT_EQ(queue->MinLength(), 1);
    EXPECT_EQ(queue->MaxLength(), 1);
    EXPECT_EQ(queue->TotalPassed(), 0);
    EXPECT_DOUBLE_EQ(queue->StatisticsStart(), 30);
    EXPECT_DOUBLE_EQ(queue->LastChange(), 10);

    SetClock(40);
    // The item entered at 0, and the reset at 30 does not shorten its wait: the new statistics
    // record 40, more than the time they have been running.
    b->LeaveQueue(*queue); // waited 40, all of it counts
    EXPECT_DOUBLE_EQ(queue->AvgLength(), 1);
    EXPECT_DOUBLE_EQ(queue->AvgWaitingTime(), 40);
    EXPECT_EQ(queue->MinLength(), 0);
    SetClock(50);
    // The statistics cover 30 to 50: length 1 up to the departure at 40, then 0.
    queue->UpdateAverageLength();
    EXPECT_DOUBLE_EQ(queue->AvgLength(), 0.5); // (10 x 1 + 10 x 0) / 20
}

// One row reads one statistic before and after the reset. The reader is a plain function pointer,
// so its lambda cannot capture anything and gets the queue as an argument.
struct StatisticCase {
    const char* name;
    double (*read)(const OrvekQueue&);
    double beforeReset;
    double afterReset;
};

TEST_F(QueueTest, ResetStatisticsRestartsEveryStatistic) {
    OrvekQueue* queue = MakeQueue("Q");
    Item* a = Make<Item>("A");
    Item* b = Make<Item>("B");
    Item* c = Make<Item>("C");
    Item* direct = Make<Item>("Direct");
    a->EnterQueue(*queue);
    b->EnterQueue(*queue);
    c->EnterQueue(*queue); // length 3 from 0
    SetClock(5);
    a->LeaveQueue(*queue); // waited 5; length 2 from 5
    // The direct visitor raises the length back to 3, but for no time at all, so the average does
    // not see it. It does supply the waiting time of 0 and the single direct departure.
    direct->EnterQueue(*queue);
    direct->LeaveQueue(*queue); // waited nothing
    SetClock(8);
    b->LeaveQueue(*queue); // waited 8; length 1 from 8
    // The clock moves past the last change at 8 so that StatisticsStart (10) and LastChange (8)
    // can be told apart after the reset.
    SetClock(10);

    // Every statistic away from the value that a reset gives it, so that each reset shows.
    const StatisticCase cases[] = {
        {"AvgLength", [](const OrvekQueue& q) { return q.AvgLength(); }, 2.625, 1}, // (5 x 3 + 3 x 2) / 8
        {"MinLength", [](const OrvekQueue& q) { return double(q.MinLength()); }, 0, 1},
        {"MaxLength", [](const OrvekQueue& q) { return double(q.MaxLength()); }, 3, 1},
        {"AvgWaitingTime", [](const OrvekQueue& q) { return q.AvgWaitingTime(); }, 13.0 / 3, 0},
        {"MinWaitingTime", [](const OrvekQueue& q) { return q.MinWaitingTime(); }, 0, Never},
        {"MaxWaitingTime", [](const OrvekQueue& q) { return q.MaxWaitingTime(); }, 8, 0},
        {"DirectCount", [](const OrvekQueue& q) { return double(q.DirectCount()); }, 1, 0},
        {"TotalPassed", [](const OrvekQueue& q) { return double(q.TotalPassed()); }, 3, 0},
        {"StatisticsStart", [](const OrvekQueue& q) { return q.StatisticsStart(); }, 0, 10},
        // The average stays right from here on only if these two do not change.
        {"LastChange", [](const OrvekQueue& q) { return q.LastChange(); }, 8, 8},
        {"Length", [](const OrvekQueue& q) { return double(q.Length()); }, 1, 1},
    };
    // All values are read before the reset, in a loop of their own, since the reset changes them
    // together.
    for (const StatisticCase& s : cases)
        EXPECT_DOUBLE_EQ(s.read(*queue), s.beforeReset) << s.name << " before the reset";
    queue->ResetStatistics();
    for (const StatisticCase& s : cases)
        EXPECT_DOUBLE_EQ(s.read(*queue), s.afterReset) << s.name << " after the reset";
}

TEST_F(QueueTest, InsertionPositions) {
    OrvekQueue* queue = MakeQueue("Q");
    Item* a = Make<Item>("A");
    Item* b = Make<Item>("B");
    Item* c = Make<Item>("C");
    Item* d = Make<Item>("D");
    Item* e = Make<Item>("E");
    a->EnterQueue(*queue);        // A
    b->EnterQueueInFront(*queue); // B A
    // The first argument is the newcomer and the second the member it is placed next to, for
    // AddAfter as well.
    queue->AddBefore(c, b);       // C B A
    queue->AddAfter(d, a);        // C B A D
    queue->AddAfter(e, b);        // C B E A D
    EXPECT_EQ(Names(*queue), (std::vector<std::string>{"C", "B", "E", "A", "D"}));
    EXPECT_EQ(queue->FirstElement(), c);
    EXPECT_EQ(queue->LastElement(), d);
    EXPECT_EQ(queue->Successor(e), a);
    EXPECT_EQ(queue->Predecessor(e), b);
    // The ends of the queue answer nil: the ring's head is not handed out as a neighbour, and the
    // last member is not followed by the first.
    EXPECT_EQ(queue->Successor(d), nullptr);
    EXPECT_EQ(queue->Predecessor(c), nullptr);
    EXPECT_EQ(e->Successor(*queue), a);
    EXPECT_EQ(e->Predecessor(*queue), b);
    EXPECT_EQ(queue->Length(), 5);
    EXPECT_EQ(queue->MaxLength(), 5);
}

TEST_F(QueueTest, EmptyQueueAnswersNothing) {
    OrvekQueue* queue = MakeQueue("Q");
    EXPECT_EQ(queue->FirstElement(), nullptr);
    EXPECT_EQ(queue->LastElement(), nullptr);
    // Asking whether nil is a member is a fair question with the answer no, unlike inserting or
    // removing nil, which is fatal.
    EXPECT_FALSE(queue->Contains(nullptr));
    EXPECT_FALSE(Make<Item>()->IsInQueue(*queue));
}

// Ships sorted by length; `strict` puts equal lengths in order of arrival.
class Ship : public OrvekElement {
public:
    // Length is the sort key. The two order functions cast to Ship without a check, so a queue
    // sorted with them may hold nothing but ships.
    Ship(const std::string& name, int length) : OrvekElement(name, &Ship::Process), Length(length) {}
    int Length;
};

int orderCalls = 0;
// Strict order: a newcomer goes before a member only if it is shorter. M2 (5) is not shorter than
// M1 (5) and stays behind it, but is shorter than L1 (9) and goes before it.
bool Shorter(OrvekElement* a, OrvekElement* b) {
    ++orderCalls;
    return static_cast<Ship*>(a)->Length < static_cast<Ship*>(b)->Length;
}
// Here equality counts as well, so M2 (5) already goes before M1 (5), and M3 before both.
bool NotLonger(OrvekElement* a, OrvekElement* b) {
    ++orderCalls;
    return static_cast<Ship*>(a)->Length <= static_cast<Ship*>(b)->Length;
}

TEST_F(QueueTest, SortedInsertion) {
    struct Case {
        TElementOrder order;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {Shorter, {"S1", "M1", "M2", "M3", "L1"}},   // equal keys in order of arrival
        {NotLonger, {"S1", "M3", "M2", "M1", "L1"}}, // the newest of equal keys first
    };
    for (const Case& c : cases) {
        // The first case's ships are destroyed before the registries start again, so that the
        // second case begins without them.
        elements.clear();
        ElementRegistriesStartUp(); // the names of the first case again
        OrvekQueue* queue = MakeQueue("Sorted");
        // The counter is shared by both order functions and both cases, so it has to start from 0
        // for the check after the first insertion.
        orderCalls = 0;
        Make<Ship>("M1", 5)->EnterQueueSorted(*queue, c.order);
        EXPECT_EQ(orderCalls, 0) << "an empty queue needs no comparison";
        Make<Ship>("L1", 9)->EnterQueueSorted(*queue, c.order);
        Make<Ship>("M2", 5)->EnterQueueSorted(*queue, c.order);
        Make<Ship>("S1", 1)->EnterQueueSorted(*queue, c.order);
        Make<Ship>("M3", 5)->EnterQueueSorted(*queue, c.order);
        EXPECT_EQ(Names(*queue), c.expected);
    }
}

TEST_F(QueueTest, AnElementMayEnterAQueueTwiceAndLeavesItsEarliestMembershipFirst) {
    OrvekQueue* queue = MakeQueue("Q");
    Item* a = Make<Item>("A");
    Item* b = Make<Item>("B");
    a->EnterQueue(*queue);
    SetClock(3);
    b->EnterQueue(*queue);
    // Each entry is a membership with an entry time of its own, here 0 and 3 for A.
    a->EnterQueue(*queue); // A B A
    EXPECT_EQ(queue->Length(), 3);
    // QueueTime is the time of entry, not the time spent waiting. With two memberships it answers
    // for the earliest, and Successor starts from that one too.
    EXPECT_DOUBLE_EQ(a->QueueTime(*queue), 0);
    EXPECT_EQ(queue->Successor(a), b);
    SetClock(5);
    a->LeaveQueue(*queue); // the one of time 0
    EXPECT_EQ(Names(*queue), (std::vector<std::string>{"B", "A"}));
    EXPECT_DOUBLE_EQ(a->QueueTime(*queue), 3);
    // The wait of 5 is 5 - 0. Had the later membership gone instead, it would have been 5 - 3 = 2.
    EXPECT_DOUBLE_EQ(queue->MaxWaitingTime(), 5);
}

TEST_F(QueueTest, CopyAndMove) {
    OrvekQueue* lock = MakeQueue("Lock");
    Item* a = Make<Item>("A");
    Item* b = Make<Item>("B");
    a->EnterQueue(*lock);
    b->EnterQueue(*lock);
    SetClock(4);
    ASSERT_EQ(QueueCount(), 1);

    // The copy belongs to the caller and is a queue like any other: it is counted and joins the
    // end of the ring. Its members enter it at the time of copying, 4, while their memberships in
    // the source go on undisturbed.
    std::unique_ptr<OrvekQueue> copy = lock->Copy();
    EXPECT_EQ(copy->Name(), "Copy_Lock");
    EXPECT_EQ(Names(*copy), (std::vector<std::string>{"A", "B"}));
    EXPECT_DOUBLE_EQ(a->QueueTime(*copy), 4);
    EXPECT_EQ(QueueCount(), 2);
    EXPECT_EQ(queueCountText, "Queues: 2");
    EXPECT_EQ(lock->TotalPassed(), 0);
    EXPECT_EQ(lock->Length(), 2);
    EXPECT_EQ(QueueRing().Prev()->Queue(), copy.get());

    SetClock(6);
    // Moving takes the members out of the source as ordinary departures. Both had entered at 0, so
    // each adds a waiting time of 6 to the source's statistics.
    std::unique_ptr<OrvekQueue> moved = lock->Move();
    EXPECT_EQ(moved->Name(), "Copy_Lock");
    EXPECT_EQ(Names(*moved), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(lock->Length(), 0);
    EXPECT_EQ(lock->TotalPassed(), 2);
    EXPECT_DOUBLE_EQ(lock->AvgWaitingTime(), 6);
    // Lock, the copy and the moved queue. The two made from Lock share one name, so a queue's name
    // does not identify it.
    EXPECT_EQ(QueueCount(), 3);
    moved.reset();
    copy.reset();
    EXPECT_EQ(QueueCount(), 1);
    EXPECT_EQ(queueCountText, "Queues: 1");
}

// A queue class of a model that counts the calls of its virtual operations.
class CountingQueue : public OrvekQueue {
public:
    using OrvekQueue::OrvekQueue;
    // Each override counts and then calls the base class, which does the actual work. Without that
    // call the element would never enter or leave the queue.
    void AddToTail(OrvekElement* e) override {
        ++tail;
        OrvekQueue::AddToTail(e);
    }
    void AddToHead(OrvekElement* e) override {
        ++head;
        OrvekQueue::AddToHead(e);
    }
    void AddSorted(OrvekElement* e, TElementOrder order) override {
        ++sorted;
        OrvekQueue::AddSorted(e, order);
    }
    void Remove(OrvekElement* e) override {
        ++removed;
        OrvekQueue::Remove(e);
    }
    // The counts include calls made by the library itself, as when Clear empties the queue.
    int tail = 0, head = 0, sorted = 0, removed = 0;
};

TEST_F(QueueTest, ElementOperationsAndClearUseTheQueueClassOfTheModel) {
    CountingQueue queue("Counting");
    Item* a = Make<Item>();
    Item* b = Make<Item>();
    a->EnterQueue(queue);
    b->EnterQueueInFront(queue);
    // The order function has no bearing on the test; it is there because a sorted entry needs one.
    // A is now in the queue twice, B once.
    a->EnterQueueSorted(queue, [](OrvekElement*, OrvekElement*) { return false; });
    a->LeaveQueue(queue);
    // Two members are left, and Clear takes each out through the virtual Remove. With the
    // departure above that makes three, and each counts as passed.
    queue.Clear();
    EXPECT_EQ(queue.tail, 1);
    EXPECT_EQ(queue.head, 1);
    EXPECT_EQ(queue.sorted, 1);
    EXPECT_EQ(queue.removed, 3);
    EXPECT_EQ(queue.Length(), 0);
    EXPECT_EQ(queue.TotalPassed(), 3);
}

TEST_F(QueueTest, DestroyingAQueueReleasesItsMembersWithoutCountingThem) {
    auto queue = std::make_unique<OrvekQueue>("Doomed");
    OrvekQueue* other = MakeQueue("Other");
    Item* a = Make<Item>();
    // The entries alternate on purpose: the two memberships that must go lie on either side of the
    // one in Other within A's own list.
    a->EnterQueue(*queue);
    a->EnterQueue(*other);
    a->EnterQueue(*queue);
    queue.reset();
    EXPECT_EQ(other->Length(), 1);
    EXPECT_EQ(other->TotalPassed(), 0);
    // What stays in the element's list: AllElements, then Other.
    const TNode* first = a->Memberships().NextMembership();
    EXPECT_EQ(first->Queue(), &AllElements());
    EXPECT_EQ(first->NextMembership()->Queue(), other);
    EXPECT_EQ(first->NextMembership()->NextMembership(), &a->Memberships());
}

TEST_F(QueueTest, ClaimersSetsAndClearsTheClaimingFlag) {
    Item* a = Make<Item>();
    Item* b = Make<Item>();
    EXPECT_FALSE(a->Claiming());
    a->EnterQueue(Claimers());
    EXPECT_TRUE(a->Claiming());
    // The flag follows membership however it came about, so an insertion by position must set it
    // just as EnterQueue does.
    Claimers().AddBefore(b, a);
    EXPECT_TRUE(b->Claiming());
    a->LeaveQueue(Claimers());
    EXPECT_FALSE(a->Claiming());
    EXPECT_TRUE(b->Claiming());
    OrvekQueue* other = MakeQueue("Other"); // any other queue leaves the flag alone
    b->EnterQueue(*other);
    // Leaving an ordinary queue must not clear a flag that a membership in Claimers still
    // justifies.
    b->LeaveQueue(*other);
    EXPECT_TRUE(b->Claiming());
}

TEST_F(QueueTest, LibraryQueuesAreNeitherCountedListedNorTraced) {
    EXPECT_EQ(QueueCount(), 0);
    EXPECT_EQ(queueCountText, "Queues: 0");
    // An empty ring points at itself. The two library queues exist already at this point, but have
    // no link and so do not appear in it.
    EXPECT_EQ(QueueRing().Next(), &QueueRing());
    EXPECT_EQ(AllElements().Name(), "Elements");
    EXPECT_EQ(Claimers().Name(), "Claimers");
    EXPECT_EQ(AllElements().Link(), nullptr);
    EXPECT_EQ(Claimers().Link(), nullptr);

    // Tracing goes on before the queues are made, because the lines under test are written on
    // creation.
    TraceOn();
    OrvekQueue* left = MakeQueue("LeftArrivals");
    OrvekQueue* right = MakeQueue("RightArrivals");
    EXPECT_EQ(QueueCount(), 2);
    EXPECT_EQ(queueCountText, "Queues: 2");
    // The ring lists the queues in order of creation and closes at its head after the second.
    EXPECT_EQ(QueueRing().Next()->Queue(), left);
    EXPECT_EQ(QueueRing().Next()->Next()->Queue(), right);
    EXPECT_EQ(QueueRing().Next()->Next()->Next(), &QueueRing());
    EXPECT_EQ(lines, (std::vector<std::string>{"        0.00 LeftArrivals created",
                                               "        0.00 RightArrivals created"}));
}

TEST_F(QueueTest, QueueMadeWhileTheLibraryTraceIsDisabledIsNotCounted) {
    // What matters is the setting at the moment a queue is made; switching it back on later does
    // not add the queue to the count.
    Trace().TraceEnabled = false;
    MakeQueue("Quiet");
    Trace().TraceEnabled = true;
    EXPECT_EQ(QueueCount(), 0);
    MakeQueue("Counted");
    EXPECT_EQ(QueueCount(), 1);
    // Both queues are destroyed, but only one had been counted. Taking off both would leave the
    // count at -1.
    queues.clear();
    EXPECT_EQ(QueueCount(), 0) << "a queue that was not counted is not taken off the count";
}

TEST_F(QueueTest, TraceLinesOfQueueOperations) {
    OrvekQueue* lock = MakeQueue("Lock");
    Item* a = Make<Item>("A");
    Item* b = Make<Item>("B");
    Item* c = Make<Item>("C");
    Item* d = Make<Item>("D");
    Item* e = Make<Item>("E");
    // Switched on only after the queue and the items exist, so that no lines about their creation
    // come first in the list.
    TraceOn();
    SetClock(12.5);
    a->EnterQueue(*lock);
    b->EnterQueueInFront(*lock);
    c->EnterQueueSorted(*lock, [](OrvekElement*, OrvekElement*) { return true; });
    lock->AddBefore(d, a);
    lock->AddAfter(e, a);
    a->LeaveQueue(*lock);
    // B, C, D and E are still inside. Destroying the queue writes one line for the queue itself
    // and no departure for any of them.
    queues.clear();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "       12.50 A to tail of Lock",
                         "       12.50 B to head of Lock",
                         "       12.50 C to sort of Lock",
                         "       12.50 D  put before A in Lock",
                         "       12.50 E  put after A in Lock",
                         "       12.50 A out of Lock",
                         "       12.50 Lock destroyed",
                     }));
}

// Lines are gathered in the same way as above, so an empty list means that nothing was written,
// not that nobody listened.
TEST_F(QueueTest, NoTraceLinesWhileTracingIsOff) {
    OrvekQueue* lock = MakeQueue("Lock");
    Item* a = Make<Item>("A");
    a->EnterQueue(*lock);
    a->LeaveQueue(*lock);
    EXPECT_TRUE(lines.empty());
}

TEST_F(QueueTest, MoreMembersThanSixteenBitsCount) {
    // Beyond 65535, the most an unsigned 16-bit count can hold; a length cut to 16 bits would show
    // 100000 - 65536 = 34464.
    const int count = 100000;
    OrvekQueue* big = MakeQueue("Big");
    for (int i = 0; i < count; ++i)
        Make<Item>("Car")->EnterQueue(*big);
    EXPECT_EQ(big->Length(), count);
    EXPECT_EQ(AllElements().Length(), count);
    EXPECT_EQ(elementCountText, "Elements: 100000");
    // Elements made with the same name get a running number, which has to pass the 16-bit limit as
    // well.
    EXPECT_EQ(big->LastElement()->Name, "Car100000");
    // Destroying an element takes it out of its queues as a counted departure, hence the full
    // TotalPassed. Destroying a queue, by contrast, counts nobody.
    elements.clear();
    EXPECT_EQ(big->Length(), 0);
    EXPECT_EQ(big->TotalPassed(), count);
    EXPECT_EQ(AllElements().Length(), 0);
}

using QueueDeathTest = LibraryTest;

TEST_F(QueueDeathTest, MisuseIsFatalWithItsMessage) {
    // The function gets the queue, a member of it and an element that is not a member. The message
    // is compared in full, spaces included.
    struct Case {
        const char* what;
        std::function<void(OrvekQueue&, OrvekElement*, OrvekElement*)> misuse;
        std::string message;
    };
    // LeaveQueue reports its error under the name Remove, since it goes through that operation.
    // The QueueTime errors carry no clock in front. In the last row the element really is a member
    // of Elements, yet asking for its time there is refused.
    const Case cases[] = {
        {"AddBefore", [](OrvekQueue& q, OrvekElement* in, OrvekElement* out) { q.AddBefore(in, out); },
         "        7.25 Error(AddBefore): BeforeComp Out not in Lock"},
        {"AddAfter", [](OrvekQueue& q, OrvekElement* in, OrvekElement* out) { q.AddAfter(in, out); },
         "        7.25 Error(AddAfter): AfterComp Out not in Lock"},
        {"Remove", [](OrvekQueue& q, OrvekElement*, OrvekElement* out) { q.Remove(out); },
         "        7.25 Error(Remove): Out cannot be removed  from Lock"},
        {"LeaveQueue", [](OrvekQueue& q, OrvekElement*, OrvekElement* out) { out->LeaveQueue(q); },
         "        7.25 Error(Remove): Out cannot be removed  from Lock"},
        {"Successor", [](OrvekQueue& q, OrvekElement*, OrvekElement* out) { q.Successor(out); },
         "        7.25 Error(Successor): Out is not in Lock"},
        {"Predecessor", [](OrvekQueue& q, OrvekElement*, OrvekElement* out) { out->Predecessor(q); },
         "        7.25 Error(Predecessor): Out is not in Lock"},
        {"QueueTime", [](OrvekQueue& q, OrvekElement*, OrvekElement* out) { out->QueueTime(q); },
         "Error(GetQueueTime): Out is not in queue Lock"},
        {"QueueTime of Elements",
         [](OrvekQueue&, OrvekElement* in, OrvekElement*) { in->QueueTime(AllElements()); },
         "Error(GetQueueTime): In is not in queue Elements"},
    };
    OrvekQueue* lock = MakeQueue("Lock");
    Item* in = Make<Item>("In");
    Item* out = Make<Item>("Out");
    in->EnterQueue(*lock);
    // A time other than 0 shows that the clock in front of a message is the current one.
    SetClock(7.25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The misuse runs in a child process that ends with status 255, so the queue in this
        // process stays as it was for the next case.
        EXPECT_EXIT(c.misuse(*lock, in, out), ::testing::ExitedWithCode(255), Exactly(c.message));
    }
}

// A nil element (say the FirstElement of an empty queue) is misuse like any other, not a crash.
TEST_F(QueueDeathTest, NilArgumentsAreFatalWithTheirMessage) {
    // The function gets a queue with two members, a queue without any, and the first member of the
    // former.
    struct Case {
        const char* what;
        std::function<void(OrvekQueue& lock, OrvekQueue& empty, OrvekElement* in)> misuse;
        std::string message;
    };
    const TElementOrder anyOrder = [](OrvekElement*, OrvekElement*) { return false; };
    // Several rows get their nil the way a model would: from the ends of an empty queue, or from
    // the successor of the last member. A missing order function is refused even for the empty
    // queue, where no comparison would be made, so the mistake shows at once.
    const Case cases[] = {
        {"AddToTail", [](OrvekQueue& q, OrvekQueue&, OrvekElement*) { q.AddToTail(nullptr); },
         "        7.25 Error(AddToTail): the element is nil (queue Lock)"},
        {"AddToHead", [](OrvekQueue& q, OrvekQueue&, OrvekElement*) { q.AddToHead(nullptr); },
         "        7.25 Error(AddToHead): the element is nil (queue Lock)"},
        {"AddSorted", [&](OrvekQueue& q, OrvekQueue&, OrvekElement*) { q.AddSorted(nullptr, anyOrder); },
         "        7.25 Error(AddSorted): the element is nil (queue Lock)"},
        {"AddSorted without order",
         [](OrvekQueue& q, OrvekQueue&, OrvekElement* in) { q.AddSorted(in, nullptr); },
         "        7.25 Error(AddSorted): the order function is nil (queue Lock)"},
        {"EnterQueueSorted without order",
         [](OrvekQueue&, OrvekQueue& empty, OrvekElement* in) { in->EnterQueueSorted(empty, nullptr); },
         "        7.25 Error(AddSorted): the order function is nil (queue Empty)"},
        {"AddBefore", [](OrvekQueue& q, OrvekQueue&, OrvekElement* in) { q.AddBefore(nullptr, in); },
         "        7.25 Error(AddBefore): the element is nil (queue Lock)"},
        {"AddBefore nil BeforeComp",
         [](OrvekQueue& q, OrvekQueue&, OrvekElement* in) { q.AddBefore(in, nullptr); },
         "        7.25 Error(AddBefore): BeforeComp is nil (queue Lock)"},
        {"AddAfter", [](OrvekQueue& q, OrvekQueue&, OrvekElement* in) { q.AddAfter(nullptr, in); },
         "        7.25 Error(AddAfter): the element is nil (queue Lock)"},
        {"AddAfter nil AfterComp",
         [](OrvekQueue& q, OrvekQueue& empty, OrvekElement* in) { q.AddAfter(in, empty.LastElement()); },
         "        7.25 Error(AddAfter): AfterComp is nil (queue Lock)"},
        {"Remove", [](OrvekQueue&, OrvekQueue& empty, OrvekElement*) { empty.Remove(empty.FirstElement()); },
         "        7.25 Error(Remove): the element is nil (queue Empty)"},
        {"Successor",
         [](OrvekQueue& q, OrvekQueue&, OrvekElement*) { q.Successor(q.Successor(q.LastElement())); },
         "        7.25 Error(Successor): the element is nil (queue Lock)"},
        {"Predecessor", [](OrvekQueue& q, OrvekQueue&, OrvekElement*) { q.Predecessor(nullptr); },
         "        7.25 Error(Predecessor): the element is nil (queue Lock)"},
    };
    OrvekQueue* lock = MakeQueue("Lock");
    OrvekQueue* empty = MakeQueue("Empty");
    Item* in = Make<Item>("In");
    in->EnterQueue(*lock);
    // A second member makes the last element differ from the first, so the Successor row steps off
    // the end of a queue that has more than one.
    Make<Item>("Second")->EnterQueue(*lock);
    SetClock(7.25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.misuse(*lock, *empty, in), ::testing::ExitedWithCode(255), Exactly(c.message));
    }
}

} // namespace
} // namespace orvek::testing
