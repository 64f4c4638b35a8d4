#pragma once
// A small scene of a cube (six four-sided faces, turned so that three of them face the
// camera) and a triangle beside it, with a checked texture: what the renderer's tests, its
// benchmark and the animation window's screenshot draw.

#include <orvek/animation/GMP.h>

namespace orvek {

struct DemoScene {
    TPolygonSet Cube;
    TPolygonSet Triangle;
    DemoScene();
};

// The camera and light the scene is seen with, and the checked texture.
void SetUpDemoView(TGMP& view);
// One whole frame of the scene in `mode`: BeginFrame, both sets, Flip.
void DrawDemoFrame(TGMP& view, DemoScene& scene, TRenderMode mode);

} // namespace orvek
