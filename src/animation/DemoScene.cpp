/*
 * Builds two polygon sets in model space, sets up a camera, a light and a checked texture for
 * them, and draws them as one frame. The constructor fixes the shapes, SetUpDemoView must have run
 * on the view before the first frame, and DrawDemoFrame prepares both sets anew each time, so the
 * mode may change from frame to frame.
 */
#include "animation/DemoScene.h"

#include <cmath>
#include <numbers>

namespace orvek {

namespace {
// Turns a model point by `yaw` about the y axis and then `pitch` about the x axis (degrees).
Point3D Turned(float x, float y, float z, double yaw, double pitch) {
    // The order of the turns matters, as the pitch works on the z the yaw has made. With 35 and 25
    // degrees the front normal (0, 0, 1) becomes about (0.57, -0.35, 0.74).
    const double a = yaw * std::numbers::pi / 180.0, b = pitch * std::numbers::pi / 180.0;
    const double x1 = x * std::cos(a) + z * std::sin(a);
    const double z1 = -x * std::sin(a) + z * std::cos(a);
    const double y2 = y * std::cos(b) - z1 * std::sin(b);
    const double z2 = y * std::sin(b) + z1 * std::cos(b);
    return Point3D{static_cast<float>(x1), static_cast<float>(y2), static_cast<float>(z2)};
}
} // namespace

DemoScene::DemoScene() {
    // Faces counter-clockwise seen from outside, so that their normals point outwards.
    static constexpr float faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    static constexpr PackedColour colours[6] = {RGBColour(200, 40, 40),  RGBColour(40, 160, 40),
                                           RGBColour(40, 60, 200),  RGBColour(200, 180, 30),
                                           RGBColour(30, 160, 170), RGBColour(160, 40, 160)};
    for (int f = 0; f < 6; ++f) {
        Point3D v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = Turned(faces[f][i][0], faces[f][i][1], faces[f][i][2], 35.0, 25.0);
        Cube.AddQuad(v[0], v[1], v[2], v[3], colours[f]);
    }
    // The set's colour serves the wireframe and plain solid modes; the face colours above are what
    // the shaded solid mode lights.
    Cube.Colour = RGBColour(230, 140, 30);
    Cube.PixelColour = ToPixelColour(Cube.Colour);
    Cube.Position = Point3D{-1.6f, 0.0f, 0.0f};

    Triangle.AddTriangle(Point3D{0.0f, 1.3f, 0.3f}, Point3D{-1.0f, -1.0f, -0.4f},
                         Point3D{1.2f, -0.9f, 0.6f}, RGBColour(60, 120, 220));
    Triangle.Colour = RGBColour(80, 200, 255);
    Triangle.PixelColour = ToPixelColour(Triangle.Colour);
    Triangle.Position = Point3D{1.9f, 0.2f, 0.5f};
}

void SetUpDemoView(TGMP& view) {
    view.CameraPosition = Point3D{0.0f, 1.0f, 9.0f};
    // The facing test in the lighting reads this copy, so it is set along with the position.
    view.CameraPositionCopy = view.CameraPosition;
    // Radians, unlike the degrees of Turned. Tilting down by 6 degrees brings the origin, 1 below
    // and 9 ahead of the camera, to a height of about -0.05, near the middle of the picture.
    view.CameraAngles = Point3D{static_cast<float>(-6.0 * std::numbers::pi / 180.0), 0.0f, 0.0f};
    // Turning points uses stored sines and cosines, so new angles have no effect before this call.
    view.UpdateCameraAngles();
    view.SetLight(Point3D{100.0f, 2.0f, 100.0f}, Point3D{});
    view.SetBackColor(RGBColour(16, 24, 48));
    constexpr int size = TGMP::TextureSize;
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            // Squares of 16 texels: (0, 0) is light, (0, 16) gives 0 + 1 and is dark, (16, 16)
            // gives 2 and is light again.
            const bool light = ((r / 16) + (c / 16)) % 2 == 0;
            view.Texel(r, c) =
                light ? ToPixelColour(RGBColour(240, 220, 120)) : ToPixelColour(RGBColour(120, 50, 30));
        }
    }
}

void DrawDemoFrame(TGMP& view, DemoScene& scene, TRenderMode mode) {
    // Set before preparing, since PrepareObject does no lighting in wireframe mode.
    view.RenderMode = mode;
    view.PrepareObject(scene.Cube);
    view.PrepareObject(scene.Triangle);
    view.BeginFrame();
    view.DrawObject(scene.Cube, true);
    view.DrawObject(scene.Triangle, true);
    view.Flip();
}

} // namespace orvek
