// Hidden faces must stay hidden in the solid-shaded mode: where a face turned away from the
// camera meets a face in front of it along the outline, both have the same depth, and the
// front, drawn later, must win every pixel of that edge.
#include <orvek/animation/GMP.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

namespace orvek::testing {
namespace {

constexpr int FrameWidth = 800, FrameHeight = 480; // the animation window's view

struct Turn {
    double yaw, pitch, roll; // radians about y, x and z
};

Point3D Turned(float x, float y, float z, const Turn& t) {
    const double x1 = x * std::cos(t.yaw) + z * std::sin(t.yaw);
    const double z1 = -x * std::sin(t.yaw) + z * std::cos(t.yaw);
    const double y2 = y * std::cos(t.pitch) - z1 * std::sin(t.pitch);
    const double z2 = y * std::sin(t.pitch) + z1 * std::cos(t.pitch);
    const double x3 = x1 * std::cos(t.roll) - y2 * std::sin(t.roll);
    const double y3 = x1 * std::sin(t.roll) + y2 * std::cos(t.roll);
    return Point3D{static_cast<float>(x3), static_cast<float>(y3), static_cast<float>(z2)};
}

// The six faces of a cube of edge 2, counter-clockwise seen from outside.
constexpr float CubeFaces[6][4][3] = {
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
};
constexpr PackedColour FaceColours[6] = {RGBColour(200, 40, 40),  RGBColour(40, 160, 40),
                                    RGBColour(40, 60, 200),  RGBColour(200, 180, 30),
                                    RGBColour(30, 160, 170), RGBColour(160, 40, 160)};

// With the camera at the origin looking along -z, a face turns towards it when its outward
// normal points back at the eye.
bool FacesTheEye(const Point3D v[4]) {
    const double ux = v[1].X - v[0].X, uy = v[1].Y - v[0].Y, uz = v[1].Z - v[0].Z;
    const double wx = v[2].X - v[0].X, wy = v[2].Y - v[0].Y, wz = v[2].Z - v[0].Z;
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    return -(nx * v[0].X + ny * v[0].Y + nz * v[0].Z) > 0.0;
}

class SilhouetteTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.Resize(FrameWidth, FrameHeight);
        view.SetLight(Point3D{100.0f, 2.0f, 100.0f}, Point3D{});
        view.RenderMode = rmSolidShade;
    }
    // One frame of the given sets, drawn in this order; the pixels row by row.
    std::vector<std::uint16_t> Draw(std::initializer_list<TPolygonSet*> sets) {
        view.BeginFrame();
        for (TPolygonSet* set : sets)
            view.DrawObject(*set, false);
        std::vector<std::uint16_t> pixels;
        pixels.reserve(static_cast<std::size_t>(FrameWidth) * FrameHeight);
        for (int row = 0; row < FrameHeight; ++row)
            for (int x = 0; x < FrameWidth; ++x)
                pixels.push_back(view.Frame().GetPixel(x, row));
        return pixels;
    }
    // The cube turned by `turn` at `position`: its faces towards the camera, and the others.
    void Build(const Turn& turn, Point3D position, TPolygonSet& front, TPolygonSet& away) {
        front.Position = away.Position = position;
        for (int f = 0; f < 6; ++f) {
            Point3D v[4], placed[4];
            for (int i = 0; i < 4; ++i) {
                v[i] = Turned(CubeFaces[f][i][0], CubeFaces[f][i][1], CubeFaces[f][i][2], turn);
                placed[i] = Point3D{v[i].X + position.X, v[i].Y + position.Y, v[i].Z + position.Z};
            }
            (FacesTheEye(placed) ? front : away).AddQuad(v[0], v[1], v[2], v[3], FaceColours[f]);
        }
    }
    // Pixels of a face towards the camera that a face turned away, drawn before it, takes.
    static int Overdrawn(const std::vector<std::uint16_t>& all, const std::vector<std::uint16_t>& front) {
        int overdrawn = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            overdrawn += front[i] != 0 && all[i] != front[i];
        return overdrawn;
    }

    TGMP view;
};

TEST_F(SilhouetteTest, FacesTurnedAwayNeverWinOverTheFrontAtAnyOfManyViewingAngles) {
    // The faces turned away are drawn first, as the depth order mostly does, so that every
    // column where both meet at the same depth is the front's. (Along the outline a face
    // turned away may still fringe the front by a pixel where its own edges round outwards;
    // that is the scan conversion's, not the depth test's, and is not counted here.)
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * 3.14159265358979);
    std::uniform_real_distribution<double> across(-3.0, 3.0), depth(-14.0, -5.0);
    int leakingViews = 0, leakedPixels = 0, worst = 0;
    constexpr int views = 400;
    for (int i = 0; i < views; ++i) {
        const Turn turn{angle(random), angle(random), angle(random)};
        const double z = depth(random);
        const Point3D position{static_cast<float>(across(random) * -z / 10.0),
                                static_cast<float>(across(random) * -z / 16.0), static_cast<float>(z)};
        TPolygonSet front, away;
        Build(turn, position, front, away);
        const int leaked = Overdrawn(Draw({&away, &front}), Draw({&front}));
        leakingViews += leaked > 0;
        leakedPixels += leaked;
        worst = std::max(worst, leaked);
    }
    EXPECT_EQ(leakingViews, 0) << leakedPixels << " pixels of faces turned away in " << leakingViews << " of "
                               << views << " views, at most " << worst << " in one";
}

TEST_F(SilhouetteTest, TheDemoCubeInOneSetShowsOnlyItsFacesTowardsTheCamera) {
    // The cube of the test scene, turned by 35 and 25 degrees, straight ahead, in its own
    // depth order; here nothing of the faces turned away may show at all.
    TPolygonSet front, away, whole;
    constexpr double degree = 3.14159265358979 / 180.0;
    Build(Turn{35.0 * degree, 25.0 * degree, 0.0}, Point3D{-0.6f, 0.0f, -9.0f}, front, away);
    whole.Position = front.Position;
    for (TPolygonSet* part : {&front, &away})
        for (int i = 0; i < part->Count(); ++i) {
            const auto& v = part->Model(i).Vertices;
            whole.AddQuad(v[0], v[1], v[2], v[3], part->Model(i).Colour);
        }
    ASSERT_EQ(front.Count(), 3);
    const std::vector<std::uint16_t> all = Draw({&whole}), seen = Draw({&front});
    int differing = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        differing += all[i] != seen[i];
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace orvek::testing
