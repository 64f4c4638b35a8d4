// The sequencing set against a literal linear list with an insertion mark, replaying
// random schedules: both must activate the same elements in the same order at the same clocks.

#include "kernel/SequencingSet.h"
#include "KernelFixture.h"

#include <algorithm>
#include <memory>
#include <random>

namespace orvek::testing {
namespace {

// The sequencing set as plain linear lists: circular, doubly linked through sentinels,
// with an insertion mark for time-ordered insertion.
class LinearReference {
public:
    struct Notice {
        Notice* next = this;
        Notice* prev = this;
        int element = -1;
        double time = Never;
        int kind = 0;
    };

    double clock = 0;

    LinearReference() { stateList.kind = 1; }
    ~LinearReference() {
        for (Notice* list : {&timeList, &stateList})
            while (list->next != list)
                Unlink(list->next);
    }

    void ScheduleOnTime(int element, double t) {
        Notice* n = New(element, t, 0);
        Notice* m = insertMark;
        if (m->time > t) {
            LinkBefore(n, m);
            if (t > clock) insertMark = n;
        } else {
            Notice* p = m->next;
            while (p != &timeList && p->time <= t)
                p = p->next;
            LinkBefore(n, p);
        }
    }
    void ScheduleOnState(int element, bool atTail) {
        Notice* n = New(element, clock, 1);
        LinkBefore(n, (atTail || scanNext == nullptr) ? &stateList : scanNext);
    }
    bool Remove(int element) {
        for (Notice* list : {&stateList, &timeList})
            for (Notice* p = list->next; p != list; p = p->next)
                if (p->element == element) {
                    if (scanNext == p) scanNext = p->next;
                    Unlink(p);
                    return true;
                }
        return false;
    }
    // Chooses the next notice, advances the clock as an activation does, and takes it out.
    // Returns the element and whether it came from the state list; -1 at the end.
    std::pair<int, bool> Activate() {
        Notice* chosen;
        if (stateList.next == &stateList) {
            scanning = false;
            scanNext = nullptr;
            chosen = timeList.next;
        } else if (!scanning) {
            chosen = stateList.next;
            scanning = true;
            scanNext = chosen->next;
        } else if (scanNext == &stateList) {
            scanning = false;
            scanNext = nullptr;
            chosen = timeList.next;
        } else {
            chosen = scanNext;
            scanNext = chosen->next;
        }
        if (scanning) chosen->time = clock;
        if (chosen == &timeList) return {-1, false};
        if (!scanning && clock != chosen->time) {
            clock = chosen->time;
            insertMark = chosen->next;
        }
        if (insertMark == chosen) insertMark = chosen->next;
        const std::pair<int, bool> result{chosen->element, chosen->kind == 1};
        Unlink(chosen);
        return result;
    }

private:
    Notice timeList;
    Notice stateList;
    Notice* insertMark = &timeList;
    Notice* scanNext = nullptr;
    bool scanning = false;

    Notice* New(int element, double t, int kind) {
        Notice* n = new Notice;
        n->element = element;
        n->time = t;
        n->kind = kind;
        return n;
    }
    static void LinkBefore(Notice* n, Notice* before) {
        n->next = before;
        n->prev = before->prev;
        before->prev->next = n;
        before->prev = n;
    }
    void Unlink(Notice* n) {
        if (insertMark == n) insertMark = n->next;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        delete n;
    }
};

class SequencingSetTest : public KernelTest {};

TEST_F(SequencingSetTest, ActivationOrderMatchesTheLinearListOnRandomSchedules) {
    long activations = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const double holds[] = {0, 0, 0.5, 1, 1, 2.5, 4};
        constexpr int count = 40;

        SequencingSet set;
        LinearReference reference;
        std::vector<std::unique_ptr<OrvekProcessElement>> elements;
        for (int i = 0; i < count; ++i)
            elements.push_back(std::make_unique<OrvekProcessElement>("E" + std::to_string(i), 0));
        std::vector<bool> lastFromState(count, false);
        double clock = 0;

        auto scheduleTime = [&](int e, double t) {
            set.ScheduleOnTime(elements[e].get(), t, clock, TSavedStack());
            reference.ScheduleOnTime(e, t);
        };
        auto scheduleState = [&](int e, bool atTail) {
            set.ScheduleOnState(elements[e].get(), atTail, clock, TSavedStack());
            reference.ScheduleOnState(e, atTail);
        };
        auto remove = [&](int e) {
            TEventNotice* notice = set.Unschedule(elements[e].get());
            ASSERT_EQ(notice != nullptr, reference.Remove(e));
            if (notice) set.Release(notice);
        };
        for (int i = 0; i < count; ++i) {
            if (pick(4) == 0)
                scheduleState(i, true);
            else
                scheduleTime(i, holds[pick(7)]);
        }

        for (int step = 0; step < 5000; ++step) {
            // Activation by the set, with the clock advance of an activation.
            TEventNotice* chosen = set.SelectNext(clock);
            const auto [expected, expectedFromState] = reference.Activate();
            if (set.IsTimeSentinel(chosen)) {
                ASSERT_EQ(expected, -1) << "seed " << seed << " step " << step;
                break;
            }
            const bool fromState = chosen->NoticeKind == TEventNotice::OnState;
            if (chosen->NoticeKind == TEventNotice::OnTime && clock != chosen->Time) clock = chosen->Time;
            OrvekProcessElement* element = chosen->Element;
            set.Unlink(chosen);
            set.Release(chosen);
            const int e = std::stoi(element->Name.substr(1));
            ASSERT_EQ(e, expected) << "seed " << seed << " step " << step;
            ASSERT_EQ(fromState, expectedFromState);
            ASSERT_EQ(clock, reference.clock);

            // What the activated process does next.
            const int action = pick(20);
            if (action < 12) {
                scheduleTime(e, clock + holds[pick(7)]);
                lastFromState[e] = false;
            } else if (action < 19) {
                // Back into standby keeps its place when it came from standby.
                scheduleState(e, !(fromState && lastFromState[e]));
                lastFromState[e] = true;
            }
            // Else it has finished. Besides, it may act on another element.
            const int other = pick(count);
            if (other != e) {
                const int what = pick(6);
                if (what == 0)
                    remove(other); // stop or interrupt, often the next one of a pass
                else if (what == 1 && !elements[other]->Scheduled())
                    scheduleTime(other, clock + holds[pick(7)]);
                else if (what == 2 && !elements[other]->Scheduled())
                    scheduleState(other, true);
            }
            ++activations;
            if (reference.clock > 1e6) break;
        }
        set.Clear();
    }
    EXPECT_GT(activations, 50000); // the schedules stay busy enough to mean something
}

TEST_F(SequencingSetTest, EmptySetGivesTheTimeSentinelAtNever) {
    SequencingSet set;
    TEventNotice* chosen = set.SelectNext(0);
    EXPECT_TRUE(set.IsTimeSentinel(chosen));
    EXPECT_EQ(chosen->Time, Never);
}

TEST_F(SequencingSetTest, StatusAndEventTimeFollowTheNotice) {
    SequencingSet set;
    OrvekProcessElement a("A", 0), b("B", 0);
    set.ScheduleOnTime(&a, 7.5, 2, TSavedStack());
    set.ScheduleOnState(&b, true, 2, TSavedStack());
    EXPECT_EQ(a.Status, esScheduledOnTime);
    EXPECT_EQ(a.EventTime, 7.5);
    EXPECT_EQ(b.Status, esScheduledOnState);
    EXPECT_EQ(b.EventTime, 2);
    EXPECT_TRUE(a.Scheduled());
    set.Release(set.Unschedule(&a));
    EXPECT_FALSE(a.Scheduled());
    EXPECT_EQ(set.Unschedule(&a), nullptr); // a second removal leaves the set alone
    set.Clear();
    EXPECT_FALSE(b.Scheduled());
}

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

TEST_F(SequencingSetTest, ManyRemovalsKeepTheOrderOfWhatRemains) {
    // Removed time notices linger in the heap until they reach the top or fill half of it;
    // neither may change the order of the others.
    SequencingSet set;
    std::mt19937 random(7);
    constexpr int count = 6000;
    std::vector<std::unique_ptr<OrvekProcessElement>> elements;
    std::vector<std::pair<double, int>> expected; // (time, element) in insertion order
    for (int i = 0; i < count; ++i) {
        elements.push_back(std::make_unique<OrvekProcessElement>(std::to_string(i), 0));
        const double time = static_cast<double>(random() % 50);
        set.ScheduleOnTime(elements.back().get(), time, 0, TSavedStack());
        expected.emplace_back(time, i);
    }
    std::vector<bool> removed(count, false);
    for (int k = 0; k < 5000; ++k) {
        const int i = static_cast<int>(random() % count);
        if (removed[static_cast<std::size_t>(i)]) continue;
        removed[static_cast<std::size_t>(i)] = true;
        set.Release(set.Unschedule(elements[static_cast<std::size_t>(i)].get()));
    }
    // New insertions after the removals (these trigger the clean-up of the heap).
    for (int i = 0; i < count; ++i) {
        if (!removed[static_cast<std::size_t>(i)] || i % 2) continue;
        removed[static_cast<std::size_t>(i)] = false;
        const double time = static_cast<double>(random() % 50);
        set.ScheduleOnTime(elements[static_cast<std::size_t>(i)].get(), time, 0, TSavedStack());
        expected.emplace_back(time, i);
    }
    std::vector<std::pair<double, int>> remaining;
    std::vector<bool> seen(count, false);
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
        // The last scheduling of an element counts; earlier ones were removed.
        if (seen[static_cast<std::size_t>(it->second)]) continue;
        seen[static_cast<std::size_t>(it->second)] = true;
        if (!removed[static_cast<std::size_t>(it->second)]) remaining.push_back(*it);
    }
    std::reverse(remaining.begin(), remaining.end());
    std::stable_sort(remaining.begin(), remaining.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::pair<double, int>> activated;
    for (TEventNotice* n = set.SelectNext(0); !set.IsTimeSentinel(n); n = set.SelectNext(0)) {
        activated.emplace_back(n->Time, std::stoi(n->Element->Name));
        set.Unlink(n);
        set.Release(n);
    }
    EXPECT_EQ(activated, remaining);
}

} // namespace
} // namespace orvek::testing
