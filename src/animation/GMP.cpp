// The view's state, camera, light and frame handling; the drawing of polygons is in GMPRaster.cpp.
#include <orvek/animation/GMP.h>

#include <algorithm>
#include <cmath>

namespace orvek {

// Both calls fill values that drawing reads in derived form: the unit light direction and the
// sines and cosines. Nothing is painted here, so no hook is called.
TGMP::TGMP()
    : frame_(std::make_unique<TDIB16bit>(height_, width_)),
      background_(std::make_unique<TDIB16bit>(height_, width_)) {
    SetLight(Point3D{100.0f, 0.0f, -100.0f}, Point3D{});
    UpdateCameraAngles();
}

TGMP::~TGMP() = default;

// Repaints at once, so OnFlip receives a frame without objects before the next one is drawn.
void TGMP::SetBackColor(PackedColour colour) {
    backColor_ = colour;
    Paint();
}

void TGMP::SetEnableBackgroundBitmap(bool enable) {
    enableBackground_ = enable;
    Paint();
}

// Must follow each change of CameraAngles, which are in radians. The angles are negated because
// the scene turns against the camera: with Y at 90 degrees, a point at (0, 0, -5) from the camera
// comes to x = 5, on its right.
void TGMP::UpdateCameraAngles() {
    const float angles[3] = {CameraAngles.X, CameraAngles.Y, CameraAngles.Z};
    for (int i = 0; i < 3; ++i) {
        sines_[i] = std::sin(-angles[i]);
        cosines_[i] = std::cos(-angles[i]);
    }
}

// The stored direction points from the target to the light, so a face turned to the light has a
// positive product with it. From (3, 0, 4) towards the origin gives (0.6, 0, 0.8).
void TGMP::SetLight(Point3D from, Point3D towards) {
    const double x = from.X - towards.X;
    const double y = from.Y - towards.Y;
    const double z = from.Z - towards.Z;
    double length = std::sqrt(x * x + y * y + z * z);
    // Two equal points leave a zero direction instead of a division by zero; faces then get the
    // ambient light alone.
    if (length == 0.0) length = 1E-7;
    lightDirection_ = Point3D{static_cast<float>(x / length), static_cast<float>(y / length),
                               static_cast<float>(z / length)};
}

void TGMP::SetObjectColour(TPolygonSet& set, PackedColour colour) const {
    set.Colour = colour;
    set.PixelColour = ToPixelColour(colour);
}

Point3D TGMP::Turn(Point3D p) const {
    // About x, then y, then z, each by the negated camera angle.
    const double y1 = p.Y * static_cast<double>(cosines_[0]) - p.Z * static_cast<double>(sines_[0]);
    const double z1 = p.Y * static_cast<double>(sines_[0]) + p.Z * static_cast<double>(cosines_[0]);
    const float yA = static_cast<float>(y1);
    const float zA = static_cast<float>(z1);
    const double z2 = zA * static_cast<double>(cosines_[1]) - p.X * static_cast<double>(sines_[1]);
    const double x2 = zA * static_cast<double>(sines_[1]) + p.X * static_cast<double>(cosines_[1]);
    const float zB = static_cast<float>(z2);
    const float xB = static_cast<float>(x2);
    const double x3 = xB * static_cast<double>(cosines_[2]) - yA * static_cast<double>(sines_[2]);
    const double y3 = xB * static_cast<double>(sines_[2]) + yA * static_cast<double>(cosines_[2]);
    return Point3D{static_cast<float>(x3), static_cast<float>(y3), zB};
}

// Takes each polygon from model to world to camera space and then lights it. It restarts from the
// model each time, so positions and lit colours do not pile up over frames, and the order left by
// SortByDepth is undone.
void TGMP::PrepareObject(TPolygonSet& set) const {
    const int count = set.Count();
    for (int i = 0; i < count; ++i) {
        TPolygon& world = set.World(i);
        world = set.Model(i);
        for (int v = 0; v < world.VertexCount; ++v) {
            world.Vertices[v].X += set.Position.X;
            world.Vertices[v].Y += set.Position.Y;
            world.Vertices[v].Z += set.Position.Z;
        }
        TPolygon& camera = set.Camera(i);
        camera = world;
        for (int v = 0; v < camera.VertexCount; ++v) {
            Point3D& p = camera.Vertices[v];
            p = Turn(Point3D{p.X - CameraPosition.X, p.Y - CameraPosition.Y, p.Z - CameraPosition.Z});
        }
    }
    // Visibility and shade are not worked out for wireframe, so a set prepared in that mode has to
    // be prepared again before it is drawn in a lit one.
    if (RenderMode == rmWireframe) return;
    // The light is a direction: it is turned like the vertices but not shifted by the camera
    // position.
    const Point3D cameraLight = Turn(lightDirection_);
    for (int i = 0; i < count; ++i)
        LightPolygon(set.Camera(i), cameraLight);
}

void TGMP::LightPolygon(TPolygon& polygon, const Point3D& light) const {
    polygon.Visible = 1;
    for (int v = 0; v < polygon.VertexCount; ++v) {
        // Polygons are not cut at the near plane: a single vertex nearer than 1 hides the whole
        // polygon, which also keeps the later division by Z away from zero.
        if (polygon.Vertices[v].Z > -1.0f) {
            polygon.Visible = 0; // reaches too close to the camera or behind it
            return;
        }
    }
    // The normal comes from the first three vertices, so a quadrilateral is taken to be flat, and
    // the vertex order decides which way it points.
    const Point3D& a = polygon.Vertices[0];
    const Point3D& b = polygon.Vertices[1];
    const Point3D& c = polygon.Vertices[2];
    const double ux = b.X - static_cast<double>(a.X), uy = b.Y - static_cast<double>(a.Y),
                 uz = b.Z - static_cast<double>(a.Z);
    const double vx = c.X - static_cast<double>(a.X), vy = c.Y - static_cast<double>(a.Y),
                 vz = c.Z - static_cast<double>(a.Z);
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    const double towardsEye = nx * (CameraPositionCopy.X - static_cast<double>(a.X)) +
                              ny * (CameraPositionCopy.Y - static_cast<double>(a.Y)) +
                              nz * (CameraPositionCopy.Z - static_cast<double>(a.Z));
    // Only exactly zero hides the polygon; faces turned away pass and are left to the depth test
    // or the drawing order. Coinciding vertices give a zero normal and end here, before the
    // division by its length.
    if (towardsEye == 0.0) {
        polygon.Visible = 0; // seen edge-on (a degenerate polygon too)
        return;
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    double e = 31.0 * (nx * light.X + ny * light.Y + nz * light.Z) / length * LightStrength;
    // A face turned from the light counts as unlit, not as darker than the ambient light.
    if (e < 0.0) e = 0.0;
    e += Ambient;
    if (e > 31.0) e = 31.0;
    // Textured modes leave the colour alone and use Shade on the texels instead.
    if (RenderMode != rmSolidTexture && RenderMode != rmShadedTexture) {
        const auto lit = [e](int channel) {
            // The factor is about 1/31, so light moves a channel towards white: 55 becomes 155 at
            // e = 15.5 and 255 at e = 31, and stays 55 at 0.
            return std::clamp(channel + RoundEven((255 - channel) * 0.032258 * e), 0, 255);
        };
        polygon.Colour =
            RGBColour(lit(RedOf(polygon.Colour)), lit(GreenOf(polygon.Colour)), lit(BlueOf(polygon.Colour)));
        polygon.PixelColour = ToPixelColour(polygon.Colour);
    }
    polygon.Shade = static_cast<std::uint8_t>(RoundEven(e));
}

// Reorders the camera polygons in place, so index i no longer matches Model(i) until the set is
// prepared again.
void TGMP::SortByDepth(TPolygonSet& set) const {
    const int count = set.Count();
    for (int i = 0; i < count; ++i) {
        TPolygon& p = set.Camera(i);
        const auto& v = p.Vertices;
        p.AverageDepth =
            p.VertexCount == 4
                ? static_cast<float>((static_cast<double>(v[0].Z) + v[1].Z + v[2].Z + v[3].Z) * 0.25)
                : static_cast<float>((static_cast<double>(v[0].Z) + v[1].Z + v[2].Z) * 0.333);
    }
    // Farthest first; neighbours swap only when strictly out of order, so equal depths keep their order.
    for (int end = count - 1; end > 0; --end) {
        bool swapped = false;
        for (int i = 0; i < end; ++i) {
            // Z is negative ahead of the camera, so the smaller value is the farther one: -12 goes
            // before -5.
            if (set.Camera(i).AverageDepth > set.Camera(i + 1).AverageDepth) {
                std::swap(set.Camera(i), set.Camera(i + 1));
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

// Z must not be zero; the edge code checks that with TooNear first. Ahead of the camera Z is
// negative, so both quotients change sign and the subtractions put it right: (1, 1, -10) lands
// FocalLength / 10 to the right of the centre and as many rows above it, rows counting upwards.
void TGMP::Project(const Point3D& p, int& column, int& row) const {
    // Far-off points are held to a range the integer arithmetic of the edges can take.
    constexpr double limit = 1.0E9;
    const double x = std::clamp(FocalLength * static_cast<double>(p.X) / p.Z, -limit, limit);
    const double y = std::clamp(centreY_ - FocalLength * static_cast<double>(p.Y) / p.Z, -limit, limit);
    column = centreX_ - RoundEven(x);
    row = RoundEven(y);
}

void TGMP::BeginFrame() {
    frame_->Fill(ToPixelColour(backColor_));
    // Without this the depths of the last frame would keep out whatever is now farther away.
    frame_->ClearDepth();
    if (enableBackground_ && backgroundHasPixels_) {
        for (int row = 0; row < height_; ++row) {
            const std::uint16_t* from = background_->Row(row);
            std::uint16_t* to = frame_->Row(row);
            for (int column = 0; column < width_; ++column) {
                if (from[column] != 0) to[column] = from[column]; // black is transparent
            }
        }
    }
    // Called before objects are drawn, not at Flip, so the hook finds just the back colour and the
    // background.
    if (BeforeFlip) BeforeFlip(*frame_);
}

void TGMP::Flip() {
    if (OnFlip) OnFlip(*frame_);
}

// Shows the plain back colour. The background is drawn into a bitmap of its own and reaches the
// frame at the next BeginFrame.
void TGMP::Paint() {
    frame_->Fill(ToPixelColour(backColor_));
    if (OnPaintBackground) OnPaintBackground(*background_);
    BackgroundChanged();
    Flip();
}

// Has to run after a change to the background's pixels, as BeginFrame skips a background recorded
// as empty. One that is black throughout counts as empty.
void TGMP::BackgroundChanged() {
    backgroundHasPixels_ = false;
    for (int row = 0; row < background_->Height() && !backgroundHasPixels_; ++row) {
        const std::uint16_t* pixels = background_->Row(row);
        backgroundHasPixels_ = std::any_of(pixels, pixels + background_->Width(), [](std::uint16_t p) { return p != 0; });
    }
}

void TGMP::Resize(int width, int height) {
    width_ = std::max(width, 0);
    // The same limits as in TDIB16bit, so that the view and its bitmaps agree on the number of
    // rows.
    height_ = std::clamp(height, 0, MaxHeight);
    centreX_ = width_ / 2;
    centreY_ = height_ / 2;
    // The old bitmaps go before the new ones are made, so both sizes are not held at once;
    // pointers to their rows end here.
    frame_.reset();
    background_.reset();
    frame_ = std::make_unique<TDIB16bit>(height_, width_);
    background_ = std::make_unique<TDIB16bit>(height_, width_);
    // The new background starts black, so its hook has to draw it again.
    Paint();
}

} // namespace orvek
