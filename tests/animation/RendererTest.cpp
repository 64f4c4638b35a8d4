// The 3D view's renderer as tables of pixels: colours, the shade table, visibility and
// lighting, depth order, projection, texture orientation, background and the size rule.
#include <orvek/animation/GMP.h>

#include <gtest/gtest.h>

#include <ostream>

#include <numbers>
#include <vector>

namespace orvek::testing {
namespace {

TEST(PixelColour, ChannelsAreReducedToFiveBitsWithHalvesToEven) {
    struct Case {
        PackedColour colour;
        std::uint16_t pixel;
    };
    for (const Case& c :
         {Case{RGBColour(255, 255, 255), 32767}, Case{0, 0}, Case{RGBColour(255, 0, 0), 31 * 1024},
          Case{RGBColour(128, 0, 0), 16 * 1024}, Case{RGBColour(0, 128, 0), 16 * 32},
          Case{RGBColour(0, 0, 255), 31}, Case{RGBColour(0, 0, 4), 0}, Case{RGBColour(0, 0, 5), 1},
          Case{RGBColour(0, 0, 127), 15}, Case{8421504, 16 * 1024 + 16 * 32 + 16}}) {
        EXPECT_EQ(ToPixelColour(c.colour), c.pixel) << std::hex << "colour " << c.colour;
    }
}

TEST(ShadeTable, DarkensBelowFifteenAndLightensTowardsWhiteAbove) {
    const ShadeTable table;
    for (int c = 0; c < 32; ++c) {
        EXPECT_EQ(table.Entry(c, 0), 0) << c;
        EXPECT_EQ(table.Entry(c, 15), c) << c;
        EXPECT_EQ(table.Entry(c, 31), 31) << c;
    }
    EXPECT_EQ(table.Entry(31, 1), 2);   // 31 / 15 = 2.07
    EXPECT_EQ(table.Entry(15, 8), 8);   // 8 x 15 / 15
    EXPECT_EQ(table.Entry(23, 16), 24); // 23.5 goes to the even neighbour
    EXPECT_EQ(table.Entry(21, 16), 22); // 21.625
    EXPECT_EQ(table.Shade(ToPixelColour(RGBColour(255, 128, 0)), 31), 32767);
}

// A view of 200 x 200 with the camera and its copy at the origin, looking along -z.
class ViewTest : public ::testing::Test {
protected:
    static constexpr PackedColour Back = RGBColour(0, 0, 255);

    void SetUp() override {
        view.SetBackColor(Back);
        for (int r = 0; r < TGMP::TextureSize; ++r)
            for (int c = 0; c < TGMP::TextureSize; ++c)
                view.Texel(r, c) = ToPixelColour(RGBColour(0, 255, 0));
    }
    int CountDrawn() const {
        int drawn = 0;
        for (int row = 0; row < view.Height(); ++row)
            for (int x = 0; x < view.Width(); ++x)
                drawn += view.Frame().GetPixel(x, row) != ToPixelColour(Back);
        return drawn;
    }
    void Render(TPolygonSet& set, TRenderMode mode) {
        view.RenderMode = mode;
        view.BeginFrame();
        view.DrawObject(set, false);
    }
    static TPolygonSet Triangle(float z3) {
        TPolygonSet set;
        set.AddTriangle({-0.04f, -0.04f, -1.0f}, {0.04f, -0.04f, -1.0f}, {0.0f, 0.04f, z3},
                        RGBColour(255, 0, 0));
        set.Colour = RGBColour(255, 255, 0);
        set.PixelColour = ToPixelColour(set.Colour);
        return set;
    }
    TGMP view;
};

TEST_F(ViewTest, TriangleAtDepthOneIsDrawnInEveryMode) {
    for (TRenderMode mode : {rmWireframe, rmSolid, rmSolidShade, rmSolidTexture, rmShadedTexture}) {
        TPolygonSet set = Triangle(-1.0f);
        Render(set, mode);
        EXPECT_GT(CountDrawn(), 0) << "mode " << int(mode);
    }
}

TEST_F(ViewTest, OneVertexNearerThanDepthOneHidesThePolygonExceptInOutlines) {
    for (TRenderMode mode : {rmSolid, rmSolidShade, rmSolidTexture, rmShadedTexture}) {
        TPolygonSet set = Triangle(-0.5f);
        Render(set, mode);
        EXPECT_EQ(CountDrawn(), 0) << "mode " << int(mode);
        EXPECT_EQ(set.Camera(0).Visible, 0);
    }
    TPolygonSet set = Triangle(-0.5f);
    Render(set, rmWireframe);
    EXPECT_GT(CountDrawn(), 0);
}

TEST_F(ViewTest, PolygonSeenEdgeOnIsHidden) {
    TPolygonSet set;
    // In the plane x = 0, which holds the eye point.
    set.AddTriangle({0.0f, -0.1f, -2.0f}, {0.0f, -0.1f, -3.0f}, {0.0f, 0.1f, -2.0f}, RGBColour(255, 0, 0));
    view.RenderMode = rmSolidShade;
    view.PrepareObject(set);
    EXPECT_EQ(set.Camera(0).Visible, 0);
}

// The square facing the camera, lit from in front of it or from behind.
struct LightCase {
    const char* name;
    Point3D lightFrom;
    PackedColour colour;
    PackedColour lit;
    int shade;
    friend void PrintTo(const LightCase& c, std::ostream* out) { *out << c.name; }
};

class LightTest : public ViewTest, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightTest, LightMovesTheColourTowardsWhite) {
    const LightCase& c = GetParam();
    view.SetLight(c.lightFrom, Point3D{});
    TPolygonSet set;
    set.AddQuad({-0.1f, -0.1f, -2.0f}, {0.1f, -0.1f, -2.0f}, {0.1f, 0.1f, -2.0f}, {-0.1f, 0.1f, -2.0f},
                c.colour);
    Render(set, rmSolidShade);
    EXPECT_EQ(set.Camera(0).Colour, c.lit) << std::hex << set.Camera(0).Colour;
    EXPECT_EQ(set.Camera(0).Shade, c.shade);
    EXPECT_EQ(view.Frame().GetPixel(view.CentreX(), view.CentreY()), ToPixelColour(c.lit));
}

// Facing away: e = the ambient 4, so 4/31 of the way to white; squarely facing the light
// with LightStrength 0.75: e = 4 + 23.25 = 27.25, so 27.25/31 of the way.
INSTANTIATE_TEST_SUITE_P(
    Colours, LightTest,
    ::testing::Values(
        LightCase{"BlackFacingAway", {0, 0, -5}, 0, RGBColour(33, 33, 33), 4},
        LightCase{"BlackFacingTheLight", {0, 0, 5}, 0, RGBColour(224, 224, 224), 27},
        LightCase{"ColourFacingAway", {0, 0, -5}, RGBColour(100, 0, 255), RGBColour(120, 33, 255), 4},
        LightCase{"ColourFacingTheLight", {0, 0, 5}, RGBColour(100, 0, 255), RGBColour(236, 224, 255), 27}),
    [](const ::testing::TestParamInfo<LightCase>& info) { return info.param.name; });

TEST_F(ViewTest, OutlineModeLeavesColoursUnlit) {
    TPolygonSet set = Triangle(-1.0f);
    Render(set, rmWireframe);
    EXPECT_EQ(set.Camera(0).Colour, RGBColour(255, 0, 0));
    // The outline is drawn in the set's colour; the top vertex is 30.8 pixels above the centre.
    EXPECT_EQ(view.Frame().GetPixel(view.CentreX(), view.CentreY() + 31), set.PixelColour);
    EXPECT_EQ(view.Frame().GetPixel(view.CentreX(), view.CentreY()), ToPixelColour(Back));
}

TEST_F(ViewTest, CanvasModeDrawsWholeLinesCountingRowsFromTheTop) {
    view.CanvasMode = true;
    TPolygonSet set = Triangle(-1.0f);
    Render(set, rmWireframe);
    // The bottom edge lies 130.8 rows from the top (row 68 from the bottom), from column 69 to 131.
    for (int x = 69; x < 131; ++x)
        EXPECT_EQ(view.Frame().GetPixel(x, 68), set.PixelColour) << "column " << x;
    EXPECT_EQ(view.Frame().GetPixel(100, 69), ToPixelColour(Back));
    EXPECT_EQ(view.Frame().GetPixel(100, 100), ToPixelColour(Back));
    EXPECT_EQ(view.Frame().Depth(100, 68), TDIB16bit::ClearedDepth); // lines know no depth
}

TEST_F(ViewTest, SolidModeDrawsInTheSetsColour) {
    TPolygonSet set = Triangle(-1.0f);
    Render(set, rmSolid);
    EXPECT_EQ(view.Frame().GetPixel(view.CentreX(), view.CentreY()), set.PixelColour);
}

TEST_F(ViewTest, ProjectionCountsRowsFromTheBottom) {
    int column = 0, row = 0;
    view.Project({0.0f, 0.0f, -1.0f}, column, row);
    EXPECT_EQ(column, 100);
    EXPECT_EQ(row, 100);
    view.Project({0.1f, 0.2f, -1.0f}, column, row);
    EXPECT_EQ(column, 177);
    EXPECT_EQ(row, 254);
    view.Project({-0.1f, -0.2f, -2.0f}, column, row);
    EXPECT_EQ(column, 61);
    EXPECT_EQ(row, 23);
    view.Project({0.25f, 0.25f, -1.0f}, column, row); // 192.5 and 292.5 go to the even neighbour
    EXPECT_EQ(column, 292);
    EXPECT_EQ(row, 292);
}

TEST_F(ViewTest, CameraTurnsAboutXThenYThenZ) {
    TPolygonSet set;
    set.AddTriangle({0.0f, 0.0f, -5.0f}, {1.0f, 0.0f, -5.0f}, {0.0f, 1.0f, -5.0f}, 0);
    view.CameraAngles = Point3D{0.0f, static_cast<float>(std::numbers::pi / 2), 0.0f};
    view.UpdateCameraAngles();
    view.RenderMode = rmWireframe;
    view.PrepareObject(set);
    // Turned a quarter to the left, the camera sees the point straight ahead on its right.
    EXPECT_NEAR(set.Camera(0).Vertices[0].X, 5.0f, 1e-5);
    EXPECT_NEAR(set.Camera(0).Vertices[0].Z, 0.0f, 1e-5);
    view.CameraPosition = Point3D{0.0f, 0.0f, -5.0f};
    view.CameraAngles = Point3D{};
    view.UpdateCameraAngles();
    set.Position = Point3D{0.0f, 2.0f, 0.0f};
    view.PrepareObject(set);
    EXPECT_EQ(set.World(0).Vertices[2].Y, 3.0f);
    EXPECT_EQ(set.Camera(0).Vertices[2].Y, 3.0f);
    EXPECT_EQ(set.Camera(0).Vertices[2].Z, 0.0f);
}

TEST_F(ViewTest, DepthOrderPutsTheFarthestFirstWithTheFactor0333) {
    TPolygonSet set;
    set.AddTriangle({0.0f, 0.0f, -3.0f}, {0.1f, 0.0f, -3.0f}, {0.0f, 0.1f, -3.0f}, RGBColour(1, 0, 0));
    set.AddQuad({0.0f, 0.0f, -2.998f}, {0.1f, 0.0f, -2.998f}, {0.1f, 0.1f, -2.998f}, {0.0f, 0.1f, -2.998f},
                RGBColour(2, 0, 0));
    set.AddQuad({0.0f, 0.0f, -9.0f}, {0.1f, 0.0f, -9.0f}, {0.1f, 0.1f, -9.0f}, {0.0f, 0.1f, -9.0f},
                RGBColour(3, 0, 0));
    Render(set, rmSolidShade);
    // The triangle at -3 counts as -2.997, nearer than the square at -2.998.
    EXPECT_FLOAT_EQ(set.Camera(0).AverageDepth, -9.0f);
    EXPECT_FLOAT_EQ(set.Camera(1).AverageDepth, -2.998f);
    EXPECT_FLOAT_EQ(set.Camera(2).AverageDepth, -2.997f);
    EXPECT_EQ(set.Camera(2).VertexCount, 3);
}

TEST_F(ViewTest, TexturesAreDrawnFarthestFirstWithoutDepthTest) {
    TPolygonSet set;
    // The near square, facing the light, comes first in the set; the far one faces away from
    // it. Sorted, the far one is drawn first and the near one covers it.
    set.AddQuad({-0.1f, -0.1f, -2.0f}, {0.1f, -0.1f, -2.0f}, {0.1f, 0.1f, -2.0f}, {-0.1f, 0.1f, -2.0f}, 0);
    set.AddQuad({-0.5f, -0.5f, -4.0f}, {-0.5f, 0.5f, -4.0f}, {0.5f, 0.5f, -4.0f}, {0.5f, -0.5f, -4.0f}, 0);
    view.SetLight({0, 0, 5}, {});
    Render(set, rmShadedTexture);
    const std::uint16_t green = ToPixelColour(RGBColour(0, 255, 0));
    EXPECT_EQ(view.Frame().GetPixel(view.CentreX(), view.CentreY()), view.Shades().Shade(green, 27));
    EXPECT_EQ(view.Frame().GetPixel(view.CentreX() + 60, view.CentreY()), view.Shades().Shade(green, 4));
    EXPECT_EQ(view.Frame().Depth(view.CentreX(), view.CentreY()), TDIB16bit::ClearedDepth);
}

TEST_F(ViewTest, TextureIsUprightOnASquareOfFourVertices) {
    // Quadrants of the texture in four colours: row 0 is the top of the square.
    const std::uint16_t quadrant[2][2] = {
        {ToPixelColour(RGBColour(255, 0, 0)), ToPixelColour(RGBColour(0, 255, 0))},
        {ToPixelColour(RGBColour(255, 255, 0)), ToPixelColour(RGBColour(255, 255, 255))}};
    for (int r = 0; r < TGMP::TextureSize; ++r)
        for (int c = 0; c < TGMP::TextureSize; ++c)
            view.Texel(r, c) = quadrant[r / 64][c / 64];
    TPolygonSet set;
    set.AddQuad({-0.1f, -0.1f, -1.0f}, {0.1f, -0.1f, -1.0f}, {0.1f, 0.1f, -1.0f}, {-0.1f, 0.1f, -1.0f}, 0);
    Render(set, rmSolidTexture);
    const int cx = view.CentreX(), cy = view.CentreY(), d = 40;       // the square reaches 77 pixels out
    EXPECT_EQ(view.Frame().GetPixel(cx - d, cy + d), quadrant[0][0]); // top left
    EXPECT_EQ(view.Frame().GetPixel(cx + d, cy + d), quadrant[0][1]); // top right
    EXPECT_EQ(view.Frame().GetPixel(cx - d, cy - d), quadrant[1][0]); // bottom left
    EXPECT_EQ(view.Frame().GetPixel(cx + d, cy - d), quadrant[1][1]); // bottom right
}

TEST_F(ViewTest, BackgroundPictureShowsExceptWhereItIsBlack) {
    view.Resize(20, 10);
    const std::uint16_t picture = ToPixelColour(RGBColour(200, 100, 0));
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 10; ++x)
            view.Background().SetPixel(x, row, picture);
    view.SetEnableBackgroundBitmap(true);
    view.BeginFrame();
    for (int row = 0; row < 10; ++row) {
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(view.Frame().GetPixel(x, row), x < 10 ? picture : ToPixelColour(Back))
                << x << "," << row;
    }
    view.SetEnableBackgroundBitmap(false);
    view.BeginFrame();
    EXPECT_EQ(view.Frame().GetPixel(0, 0), ToPixelColour(Back));

    // A picture taken away again: frames show the back colour (and copy nothing).
    view.SetEnableBackgroundBitmap(true);
    view.Background().Fill(0);
    view.BackgroundChanged();
    view.BeginFrame();
    EXPECT_EQ(view.Frame().GetPixel(0, 0), ToPixelColour(Back));
}

TEST_F(ViewTest, BeforeFlipDrawsUnderThePolygons) {
    view.BeforeFlip = [](TDIB16bit& frame) {
        frame.SetPixel(100, 100, 1);
        frame.SetPixel(5, 5, 1);
    };
    TPolygonSet set = Triangle(-1.0f);
    Render(set, rmSolid);
    EXPECT_EQ(view.Frame().GetPixel(100, 100), set.PixelColour);
    EXPECT_EQ(view.Frame().GetPixel(5, 5), 1);
}

TEST_F(ViewTest, ResizeHoldsTheHeightTo768AndRepaints) {
    int flips = 0, backgroundPaints = 0;
    view.OnFlip = [&](const TDIB16bit&) { ++flips; };
    view.OnPaintBackground = [&](TDIB16bit& background) {
        ++backgroundPaints;
        EXPECT_EQ(background.Height(), 768);
    };
    view.Resize(803, 900);
    EXPECT_EQ(view.Height(), 768);
    EXPECT_EQ(view.Width(), 803);
    EXPECT_EQ(view.Frame().Height(), 768);
    EXPECT_EQ(view.Frame().Width(), 803);
    EXPECT_EQ(view.CentreX(), 401);
    EXPECT_EQ(view.CentreY(), 384);
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(backgroundPaints, 1);
    // A repaint shows the plain background colour.
    EXPECT_EQ(view.Frame().GetPixel(0, 0), ToPixelColour(Back));
}

TEST_F(ViewTest, LightDirectionIsAUnitVectorTowardsTheLight) {
    EXPECT_NEAR(view.LightDirection().X, 0.70710678f, 1e-6);
    EXPECT_NEAR(view.LightDirection().Z, -0.70710678f, 1e-6);
    view.SetLight({1, 2, 3}, {1, 2, 3}); // no length: divided by 1E-7 instead of nothing
    EXPECT_EQ(view.LightDirection().X, 0.0f);
    view.SetLight({3, 0, 4}, {0, 0, 0});
    EXPECT_FLOAT_EQ(view.LightDirection().X, 0.6f);
    EXPECT_FLOAT_EQ(view.LightDirection().Z, 0.8f);
}

TEST(PolygonSet, HoldsAtMost101Polygons) {
    TPolygonSet set;
    for (int i = 0; i < TPolygonSet::MaxPolygons; ++i)
        ASSERT_TRUE(set.AddTriangle({}, {}, {}, 0));
    EXPECT_FALSE(set.AddTriangle({}, {}, {}, 0));
    EXPECT_FALSE(set.AddQuad({}, {}, {}, {}, 0));
    EXPECT_EQ(set.Count(), 101);
}

} // namespace
} // namespace orvek::testing
