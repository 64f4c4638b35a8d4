/*
 * Builds triangles and quads in one four-vertex record and appends them to a model of fixed
 * capacity; each call returns false and stores nothing once it is full.
 */
#include <orvek/animation/Polygon.h>

namespace orvek {

bool TPolygonSet::Add(const TPolygon& polygon) {
    if (count_ >= MaxPolygons) return false;
    model_[count_++] = polygon;
    return true;
}

bool TPolygonSet::AddTriangle(Point3D a, Point3D b, Point3D c, PackedColour colour) {
    TPolygon polygon;
    // VertexCount is 3, so the fourth slot is filler.
    polygon.Vertices = {a, b, c, Point3D{}};
    polygon.VertexCount = 3;
    polygon.Colour = colour;
    polygon.PixelColour = ToPixelColour(colour);
    return Add(polygon);
}

bool TPolygonSet::AddQuad(Point3D a, Point3D b, Point3D c, Point3D d, PackedColour colour) {
    TPolygon polygon;
    polygon.Vertices = {a, b, c, d};
    polygon.VertexCount = 4;
    polygon.Colour = colour;
    polygon.PixelColour = ToPixelColour(colour);
    return Add(polygon);
}

} // namespace orvek
