#include <orvek/animation/Polygon.h>

namespace orvek {

bool TPolygonSet::Add(const TPolygon& polygon) {
    if (count_ >= MaxPolygons) return false;
    model_[count_++] = polygon;
    return true;
}

bool TPolygonSet::AddTriangle(TPoint3D a, TPoint3D b, TPoint3D c, TColour colour) {
    TPolygon polygon;
    polygon.Vertices = {a, b, c, TPoint3D{}};
    polygon.VertexCount = 3;
    polygon.Colour = colour;
    polygon.PixelColour = ToPixelColour(colour);
    return Add(polygon);
}

bool TPolygonSet::AddQuad(TPoint3D a, TPoint3D b, TPoint3D c, TPoint3D d, TColour colour) {
    TPolygon polygon;
    polygon.Vertices = {a, b, c, d};
    polygon.VertexCount = 4;
    polygon.Colour = colour;
    polygon.PixelColour = ToPixelColour(colour);
    return Add(polygon);
}

} // namespace orvek
