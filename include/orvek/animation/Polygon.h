#pragma once
// What the 3D view draws: polygons of three or four vertices, collected in polygon sets
// that carry their model, world and camera copies side by side.

#include <orvek/animation/PixelColour.h>

#include <array>
#include <cstdint>

namespace orvek {

struct Point3D {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

enum TRenderMode : std::uint8_t { rmWireframe, rmSolid, rmSolidShade, rmSolidTexture, rmShadedTexture };

struct TPolygon {
    std::array<Point3D, 4> Vertices{}; // the fourth is used only when VertexCount is 4
    std::int32_t VertexCount = 3;
    std::uint8_t Visible = 0;
    float AverageDepth = 0.0f;
    PackedColour Colour = 0;
    std::uint16_t PixelColour = 0;
    std::uint8_t Shade = 0;
};

// A set of at most MaxPolygons polygons with its colour and its position in the world.
// The renderer fills the world and camera copies from the model polygons.
class TPolygonSet {
public:
    static constexpr int MaxPolygons = 101;

    // Adds a model polygon with the given colour; false (and nothing added) when the set is full.
    bool AddTriangle(Point3D a, Point3D b, Point3D c, PackedColour colour);
    bool AddQuad(Point3D a, Point3D b, Point3D c, Point3D d, PackedColour colour);

    int Count() const { return count_; }
    TPolygon& Model(int i) { return model_[i]; }
    const TPolygon& Model(int i) const { return model_[i]; }
    TPolygon& World(int i) { return world_[i]; }
    TPolygon& Camera(int i) { return camera_[i]; }
    const TPolygon& Camera(int i) const { return camera_[i]; }

    PackedColour Colour = 0;
    std::uint16_t PixelColour = 0;
    Point3D Position;

private:
    bool Add(const TPolygon& polygon);

    std::array<TPolygon, MaxPolygons> model_{};
    std::array<TPolygon, MaxPolygons> world_{};
    std::array<TPolygon, MaxPolygons> camera_{};
    std::int32_t count_ = 0;
};

} // namespace orvek
