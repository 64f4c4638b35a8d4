// The test scene rendered in each of the five modes, compared bit for bit with stored images.
// The renderer is deterministic, so any difference is a change of behaviour. To store new
// images after a deliberate change, run with ORVEK_UPDATE_GOLDEN=1 and look at them first.
#include "GoldenImage.h"
#include "animation/DemoScene.h"
#include "animation/FrameConversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

using testing_support::RgbImage;

RgbImage Render(TRenderMode mode) {
    TGMP view;
    view.Resize(320, 192);
    view.FocalLength = 308; // the scene's 800-pixel framing at this width
    SetUpDemoView(view);
    DemoScene scene;
    std::vector<std::uint32_t> pixels(320 * 192);
    view.OnFlip = [&](const TDIB16bit& frame) { ConvertToRgb32(frame, pixels.data(), 320 * 4); };
    DrawDemoFrame(view, scene, mode);
    return testing_support::FromRgb32(pixels, 320, 192);
}

struct ModeCase {
    TRenderMode mode;
    const char* file;
    friend void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.file; }
};

class GoldenFrameTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(GoldenFrameTest, FrameMatchesTheStoredImage) {
    const ModeCase& c = GetParam();
    const RgbImage actual = Render(c.mode);
    const std::string golden = std::string(GOLDEN_DIR) + "/" + c.file;
    if (std::getenv("ORVEK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(testing_support::WritePpm(golden, actual)) << golden;
        GTEST_SKIP() << "stored " << golden;
    }
    RgbImage expected;
    ASSERT_TRUE(testing_support::ReadPpm(golden, expected)) << "cannot read " << golden;
    if (!(actual == expected)) {
        testing_support::WritePpm(c.file, actual);
        FAIL() << "the frame differs from " << golden << "; the rendered frame is " << c.file
               << " in the test's working folder";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GoldenFrameTest,
                         ::testing::Values(ModeCase{rmWireframe, "wireframe.ppm"},
                                           ModeCase{rmSolid, "solid.ppm"},
                                           ModeCase{rmSolidShade, "solid-shade.ppm"},
                                           ModeCase{rmSolidTexture, "solid-texture.ppm"},
                                           ModeCase{rmShadedTexture, "shaded-texture.ppm"}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::erase(name, '-');
                             return name;
                         });

TEST(FrameConversion, WidensChannelsAndTurnsTheFrameTopDown) {
    EXPECT_EQ(ToRgb32(0), 0xFF000000u);
    EXPECT_EQ(ToRgb32(32767), 0xFFFFFFFFu);
    EXPECT_EQ(ToRgb32(31 << 10), 0xFFFF0000u);
    EXPECT_EQ(ToRgb32(16 << 5), 0xFF008400u);
    EXPECT_EQ(ToRgb32(1), 0xFF000008u);
    EXPECT_EQ(ToRgb32(0x8000 | 31), 0xFF0000FFu); // the unused top bit is ignored

    TDIB16bit frame(3, 5);
    frame.Fill(0);
    frame.SetPixel(0, 0, 31);                              // bottom left
    frame.SetPixel(4, 2, 31 << 10);                        // top right
    std::vector<std::uint32_t> target(6 * 3, 0x12345678u); // one pixel of padding per row
    ConvertToRgb32(frame, target.data(), 6 * 4);
    EXPECT_EQ(target[0 * 6 + 4], 0xFFFF0000u);
    EXPECT_EQ(target[2 * 6 + 0], 0xFF0000FFu);
    EXPECT_EQ(target[1 * 6 + 2], 0xFF000000u);
    EXPECT_EQ(target[0 * 6 + 5], 0x12345678u); // beyond the width nothing is written
}

} // namespace
} // namespace orvek::testing
