// Models of the size people build: hundreds of thousands of processes, most of them on
// stacks beyond the guard pages the memory mappings allow. Takes seconds: labelled "scale",
// so that `ctest -LE scale` is the quick suite.

#include "KernelFixture.h"

#include <memory>
#include <vector>

namespace orvek::testing {
namespace {

using ScaleTest = KernelTest;

TEST_F(ScaleTest, HundredsOfThousandsOfProcessesRun) {
    constexpr int count = 150000;
    std::vector<std::unique_ptr<Scripted>> elements;
    elements.reserve(count);
    long activations = 0;
    for (int i = 0; i < count; ++i) {
        elements.push_back(std::make_unique<Scripted>("E", [&, i](Scripted&) {
            for (int k = 0; k < 3; ++k) {
                ++activations;
                Hold(1 + i % 7);
            }
        }));
        elements.back()->ScheduleProcess(i % 11);
    }
    RunSimulation();
    EXPECT_EQ(activations, 3L * count);
    elements.clear(); // finished processes: nothing left to unwind
    EXPECT_EQ(ActivationCount(), 4u * count);
}

} // namespace
} // namespace orvek::testing
