// The 16-bit frame buffer: row layout, filling, and the depth-tested spans.
#include <orvek/animation/DIB16bit.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>

namespace orvek::testing {
namespace {

TEST(FrameBuffer, RowStrideRoundsUpToWholeWords) {
    struct Case {
        int width;
        int stride;
    };
    for (const Case& c :
         {Case{1, 4}, Case{2, 4}, Case{3, 8}, Case{5, 12}, Case{6, 12}, Case{800, 1600}, Case{803, 1608}}) {
        TDIB16bit dib(3, c.width);
        EXPECT_EQ(dib.RowStride(), c.stride) << "width " << c.width;
    }
}

TEST(FrameBuffer, RowsAreStoredBottomUpOneStrideApart) {
    TDIB16bit dib(4, 5);
    dib.SetPixel(2, 3, 0x1234);
    const auto* bytes = reinterpret_cast<const unsigned char*>(dib.Pixels());
    std::uint16_t stored = 0;
    std::memcpy(&stored, bytes + 3 * 12 + 2 * 2, 2);
    EXPECT_EQ(stored, 0x1234);
    EXPECT_EQ(dib.GetPixel(2, 3), 0x1234);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(dib.Row(1)) - bytes, 12);
}

TEST(FrameBuffer, HeightIsHeldToTheDepthBuffer) {
    TDIB16bit dib(900, 10);
    EXPECT_EQ(dib.Height(), 768);
    EXPECT_EQ(dib.Width(), 10);
}

TEST(FrameBuffer, FillCoversEveryPixelAndThePadding) {
    TDIB16bit dib(3, 5);
    dib.Fill(0x7C1F);
    const std::uint16_t* words = dib.Pixels();
    for (int i = 0; i < 3 * 6; ++i)
        EXPECT_EQ(words[i], 0x7C1F) << "word " << i;
}

TEST(FrameBuffer, ClearDepthPutsEveryCellBehindEverything) {
    TDIB16bit dib(768, 1024);
    dib.DrawSpan(767, 0, 1023, -2.0f, -2.0f, 1, true);
    dib.ClearDepth();
    EXPECT_EQ(dib.Depth(0, 767), -1.0E38f);
    EXPECT_EQ(dib.Depth(1023, 767), -1.0E38f);
    // The farthest depth a span can carry still wins against a cleared cell.
    dib.Fill(0);
    dib.DrawSpan(5, 0, 1023, -1.0E38f, -1.0E38f, 9, true);
    for (int x = 0; x < 1024; ++x)
        ASSERT_EQ(dib.GetPixel(x, 5), 9) << "column " << x;
}

// Each case draws one span into a 6-row, 10-column image whose cells are all at depth -5,
// and lists the columns of row 2 that change.
struct SpanCase {
    const char* name;
    int row, x1, x2;
    float z1, z2;
    bool fill;
    std::vector<int> drawn;
    friend void PrintTo(const SpanCase& c, std::ostream* out) { *out << c.name; }
};

class DrawSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(DrawSpanTest, DrawsTheColumnsThatPassTheDepthTest) {
    const SpanCase& c = GetParam();
    TDIB16bit dib(6, 10);
    dib.Fill(0);
    dib.DrawSpan(2, 0, 9, -5.0f, -5.0f, 1, true);
    dib.Fill(0);
    dib.DrawSpan(c.row, c.x1, c.x2, c.z1, c.z2, 7, c.fill);
    std::vector<int> drawn;
    for (int row = 0; row < 6; ++row) {
        for (int x = 0; x < 10; ++x) {
            if (dib.GetPixel(x, row) == 7) {
                EXPECT_EQ(row, 2) << "row " << row << " column " << x;
                drawn.push_back(x);
            }
        }
    }
    EXPECT_EQ(drawn, c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, DrawSpanTest,
    ::testing::Values(SpanCase{"WholeSpanInFront", 2, 2, 6, -4.0f, -4.0f, true, {2, 3, 4, 5, 6}},
                      SpanCase{"EqualDepthIsDrawn", 2, 2, 4, -5.0f, -5.0f, true, {2, 3, 4}},
                      SpanCase{"BehindIsNotDrawn", 2, 2, 4, -6.0f, -6.0f, true, {}},
                      // From -3 to -7 over columns 1 to 5: -3, -4, -5 pass, -6 and -7 do not.
                      SpanCase{"DepthRunsAlongTheSpan", 2, 1, 5, -3.0f, -7.0f, true, {1, 2, 3}},
                      SpanCase{"ReversedSpanDrawsNothing", 2, 6, 2, -1.0f, -1.0f, true, {}},
                      SpanCase{
                          "ClippedToTheImage", 2, -4, 40, -1.0f, -1.0f, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                      SpanCase{"OutlineDrawsOnlyTheEnds", 2, 2, 7, -1.0f, -1.0f, false, {2, 7}},
                      SpanCase{"OutlineEndsEachDepthTested", 2, 2, 7, -6.0f, -4.0f, false, {7}},
                      SpanCase{"OutlineOfOneColumnFirstDepth", 2, 4, 4, -4.0f, -6.0f, false, {4}},
                      SpanCase{"OutlineOfOneColumnSecondDepth", 2, 4, 4, -6.0f, -4.0f, false, {4}},
                      SpanCase{"RowBelowTheImage", -1, 0, 9, -1.0f, -1.0f, true, {}},
                      SpanCase{"RowAtTheHeight", 6, 0, 9, -1.0f, -1.0f, true, {}}),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return info.param.name; });

TEST(FrameBuffer, OutlineOfOneColumnKeepsTheNearerOfBothDepths) {
    TDIB16bit dib(2, 2);
    dib.DrawSpan(0, 1, 1, -4.0f, -6.0f, 3, false);
    EXPECT_EQ(dib.Depth(1, 0), -4.0f); // the second end point, farther away, fails its test
    dib.DrawSpan(1, 1, 1, -6.0f, -4.0f, 3, false);
    EXPECT_EQ(dib.Depth(1, 1), -4.0f); // drawn twice, the second time nearer
}

TEST(FrameBuffer, LongSpansArriveAtTheirEndDepthExactly) {
    // Two faces meeting along an edge have the same depth there; the one drawn second must
    // win that column, so the depth walked along a span may not drift from the end's depth.
    struct Case {
        int x1, x2;
        float z1, z2;
    };
    TDIB16bit dib(1, 1024);
    for (const Case& c : {Case{0, 799, -9.123457f, -7.456789f}, Case{3, 1020, -11.31f, -5.017f},
                          Case{100, 700, -6.6666665f, -6.7777777f}, Case{0, 333, -1.0001f, -30.5f},
                          Case{12, 801, -8.25f, -8.2500009f}}) {
        dib.ClearDepth();
        dib.DrawSpan(0, c.x1, c.x2, c.z1, c.z2, 1, true);
        EXPECT_EQ(dib.Depth(c.x1, 0), c.z1) << c.x1 << " to " << c.x2;
        EXPECT_EQ(dib.Depth(c.x2, 0), c.z2) << c.x1 << " to " << c.x2;
        dib.DrawSpan(0, c.x2, c.x2 + 2, c.z2, c.z2 + 0.5f, 2, true);
        EXPECT_EQ(dib.GetPixel(c.x2, 0), 2) << "the span meeting it at " << c.x2;
    }
}

TEST(FrameBuffer, SpansOutsideThe768RowsOrBeyondColumn1023DrawNothingThere) {
    TDIB16bit dib(480, 1100);
    dib.Fill(0);
    dib.DrawSpan(767, 0, 1099, -1.0f, -1.0f, 5, true);
    for (int row = 0; row < 480; ++row)
        ASSERT_EQ(dib.GetPixel(0, row), 0) << "row " << row;
    // Columns beyond the depth buffer are never drawn by spans.
    dib.DrawSpan(10, 1000, 1099, -1.0f, -1.0f, 5, true);
    EXPECT_EQ(dib.GetPixel(1023, 10), 5);
    EXPECT_EQ(dib.GetPixel(1024, 10), 0);
    EXPECT_EQ(dib.GetPixel(1099, 10), 0);
}

} // namespace
} // namespace orvek::testing
