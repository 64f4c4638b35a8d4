// Frames per second of the animation window as they reach the screen: the demo cube as a
// moving object of the window's scene, drawn solid-shaded at 800 x 480, with the clock text
// written over the frame, converted, and painted on the window (repaint: the widget is drawn
// and flushed to the display before it returns). Run under a real X server (run.sh uses
// Xvfb) for the cost of presenting; offscreen it is the cost of painting into the backing
// store. Prints the median frames per second of several timed runs for each case:
//   frame          what a refresh of the window does: the scene drawn into the 16-bit frame,
//                  the clock text written on it, the frame converted into the shown image
//   frame+paint    the same, then painted on the window and flushed to the display
//   frame+picture  frame+paint with a background picture under the scene
#include <orvek/animation/AnimationScene.h>
#include "../Median.h"
#include "FramesPerSecond.h"
#include "animation/DemoScene.h"
#include "desktop/GMPView.h"
#include "desktop/OrvekAnimationForm.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using orvek::bench::FramesPerSecond;
using orvek::bench::Median;

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    if (frames <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: %s [frames per run] [runs]\n", argv[0]);
        return 2;
    }
    orvek::Scene scene;
    orvek::DemoScene demo;
    orvek::MovingObject& cube = scene.AddMoving();
    cube.AddPart(0x00C08040, orvek::rmSolidShade).Set = demo.Cube;
    cube.AddPart(0x004080C0, orvek::rmSolidShade).Set = demo.Triangle;

    orvek::TOrvekAnimationForm window(scene);
    window.resize(812, 574);
    window.show();
    QApplication::processEvents();
    orvek::GMPView& area = *window.GMPArea();
    orvek::TGMP& view = area.Renderer();
    orvek::SetUpDemoView(view);
    std::printf("view: %d x %d, platform %s, %d frames per run, %d runs, median\n", view.Width(),
                view.Height(), qPrintable(QGuiApplication::platformName()), frames, runs);

    // The cube moves a little every frame, as a model's objects do, so each frame is prepared
    // and drawn anew.
    auto move = [&](int i) { cube.MoveTo({static_cast<float>(i % 20) * 0.01f, 0, 0}); };
    auto windowFrame = [&](int i) {
        move(i);
        window.RefreshFromRun(std::to_string(1000 + i) + ".00 ");
        area.repaint();
    };

    struct Case {
        const char* name;
        std::function<void(int)> frame;
        bool picture;
    };
    const Case cases[] = {
        {"frame",
         [&](int i) {
             move(i);
             scene.Refresh(view, false);
         },
         false},
        {"frame+paint", windowFrame, false},
        {"frame+picture", windowFrame, true},
    };
    std::printf("%-16s %10s %10s\n", "case", "fps", "ms/frame");
    for (const Case& c : cases) {
        if (c.picture) {
            QImage picture(800, 480, QImage::Format_RGB32);
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(40, 90, 160));
            painter.fillRect(0, 300, 800, 180, QColor(30, 120, 60));
            painter.end();
            area.SetBackgroundBitmap(picture);
        }
        std::vector<double> results;
        c.frame(0); // warm up
        for (int r = 0; r < runs; ++r)
            results.push_back(FramesPerSecond(frames, c.frame));
        const double fps = Median(results);
        std::printf("%-16s %10.0f %10.3f\n", c.name, fps, 1000.0 / fps);
    }
    return 0;
}
