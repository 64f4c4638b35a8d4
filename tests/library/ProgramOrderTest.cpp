// Owners that make themselves current (kernels, libraries, whole programs) may go in any
// order: the newest one still alive is current, and nothing points at one that is gone.

#include <orvek/kernel/Nested.h>
#include <orvek/library/HeadlessProgram.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekElement.h>
#include "kernel/CurrentKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace orvek::testing {
namespace {

class Ticker : public OrvekElement {
public:
    Ticker() : OrvekElement("Ticker", &Ticker::Process) {}
    void Process() override {
        for (;;)
            Hold(1);
    }
};

struct Owner : Nested<Owner> {
    int id;
    explicit Owner(int id) : id(id) {}
};

// Three owners made in order, destroyed in every order: after each destruction the current
// one is the newest of those left.
TEST(NestedTest, TheNewestOwnerLeftIsCurrentWhateverOrderTheyGoIn) {
    std::array<int, 3> order{0, 1, 2};
    do {
        std::array<std::optional<Owner>, 3> owners;
        for (int i = 0; i < 3; ++i)
            owners[static_cast<std::size_t>(i)].emplace(i);
        std::vector<int> alive{0, 1, 2};
        for (const int gone : order) {
            owners[static_cast<std::size_t>(gone)].reset();
            alive.erase(std::find(alive.begin(), alive.end(), gone));
            if (alive.empty())
                EXPECT_EQ(Owner::Current(), nullptr);
            else
                EXPECT_EQ(Owner::Current()->id, alive.back()) << "order " << order[0] << order[1] << order[2];
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// A second program in the same process replaces the first the ordinary C++ way: made
// before the old one is destroyed, it must stay current and run.
TEST(ProgramOrderTest, AProgramReplacedByAssignmentStaysCurrentAndRuns) {
    auto program = std::make_unique<HeadlessProgram>();
    program = std::make_unique<HeadlessProgram>();
    ASSERT_NE(kernel, nullptr);
    ASSERT_NE(Library::Current(), nullptr);
    auto ticker = std::make_unique<Ticker>();
    ticker->Start(0);
    SetStopTime(10);
    RunSimulation();
    EXPECT_EQ(Now(), 10);
    ticker.reset();
    program.reset();
    EXPECT_EQ(kernel, nullptr);
}

// Two programs whose first goes first: the second keeps its kernel and library.
TEST(ProgramOrderTest, TheOlderProgramGoingFirstLeavesTheNewerOneCurrent) {
    auto older = std::make_unique<HeadlessProgram>();
    auto newer = std::make_unique<HeadlessProgram>();
    KernelState* newerKernel = kernel;
    Library* newerLibrary = Library::Current();
    older.reset();
    EXPECT_EQ(kernel, newerKernel);
    EXPECT_EQ(Library::Current(), newerLibrary);
    SetStopTime(5);
    RunSimulation();
    EXPECT_EQ(Now(), 5);
    newer.reset();
    EXPECT_EQ(kernel, nullptr);
}

} // namespace
} // namespace orvek::testing
