// Frames per second of the renderer's test scene (a cube and a triangle) at 800 x 480 in each
// render mode. A frame is what the animation window does: prepare both sets, start the frame
// (background fill, depth clear), draw, and convert the 16-bit frame into the 32-bit image
// that is shown. Prints the median of several timed runs per mode, then the same for the
// drawing of the polygons alone.
#include "../Median.h"
#include "FramesPerSecond.h"
#include "animation/DemoScene.h"
#include "animation/FrameConversion.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using orvek::bench::FramesPerSecond;
using orvek::bench::Median;

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    if (frames <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: %s [frames per run] [runs]\n", argv[0]);
        return 2;
    }
    constexpr int width = 800, height = 480;
    orvek::TGMP view;
    view.Resize(width, height);
    orvek::SetUpDemoView(view);
    orvek::DemoScene scene;
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(width) * height);
    view.OnFlip = [&](const orvek::TDIB16bit& frame) {
        orvek::ConvertToRgb32(frame, screen.data(), width * 4);
    };

    struct Mode {
        orvek::TRenderMode mode;
        const char* name;
    };
    const Mode modes[] = {{orvek::rmWireframe, "wireframe"},
                          {orvek::rmSolid, "solid"},
                          {orvek::rmSolidShade, "solid-shade"},
                          {orvek::rmSolidTexture, "solid-texture"},
                          {orvek::rmShadedTexture, "shaded-texture"}};
    std::printf("frame: %d x %d, %d frames per run, %d runs, median frames per second\n", width, height,
                frames, runs);
    std::printf("%-16s %10s %10s\n", "mode", "fps", "ms/frame");
    for (const Mode& m : modes) {
        std::vector<double> results;
        orvek::DrawDemoFrame(view, scene, m.mode); // warm up
        for (int r = 0; r < runs; ++r)
            results.push_back(FramesPerSecond(frames, [&] { orvek::DrawDemoFrame(view, scene, m.mode); }));
        const double fps = Median(results);
        std::printf("%-16s %10.0f %10.3f\n", m.name, fps, 1000.0 / fps);
    }
    // The drawing alone, without the frame's fixed costs, where a change to the scan
    // conversion or the depth test shows: both sets drawn again and again into one frame
    // (equal depths pass the depth test, so every repetition does the whole work again).
    for (const Mode& m : modes) {
        if (m.mode == orvek::rmWireframe) continue;
        view.RenderMode = m.mode;
        view.PrepareObject(scene.Cube);
        view.PrepareObject(scene.Triangle);
        view.BeginFrame();
        std::vector<double> results;
        for (int r = 0; r < runs; ++r)
            results.push_back(FramesPerSecond(frames, [&] {
                view.DrawObject(scene.Cube, true);
                view.DrawObject(scene.Triangle, true);
            }));
        const double fps = Median(results);
        std::printf("draw %-11s %10.0f %10.3f\n", m.name, fps, 1000.0 / fps);
    }
    // The parts every frame pays whatever it draws.
    std::vector<double> begin, convert;
    for (int r = 0; r < runs; ++r) {
        begin.push_back(FramesPerSecond(frames, [&] { view.BeginFrame(); }));
        convert.push_back(FramesPerSecond(frames, [&] { view.Flip(); }));
    }
    std::printf("%-16s %10.0f %10.3f\n", "begin-frame", Median(begin), 1000.0 / Median(begin));
    std::printf("%-16s %10.0f %10.3f\n", "conversion", Median(convert), 1000.0 / Median(convert));
    return 0;
}
