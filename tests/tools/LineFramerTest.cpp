// How the server cuts a client's bytes into lines.

#include "orvek-server/LineFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvek::testing {
namespace {

using server::FramedLine;
using server::LineFramer;

// The lines as texts, an over-long one as "<too long>".
std::vector<std::string> Texts(const std::vector<FramedLine>& lines) {
    std::vector<std::string> texts;
    for (const FramedLine& line : lines)
        texts.push_back(line.TooLong ? "<too long>" : line.Text);
    return texts;
}

// Each case gets a fresh framer with a bound of 8 bytes. What the pieces yield is joined in order,
// so a case fixes which lines come out, not which piece released them.
TEST(LineFramer, CutsPiecesIntoLines) {
    struct Case {
        std::string name;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        // For "x\ny" this is 1, as y still waits for its end. An over-long line leaves 0, because
        // its bytes are not kept once it is reported.
        std::size_t pending; // bytes kept after the last piece
    };
    const Case cases[] = {
        {"crlf and a bare lf", {"a\r\nb\n"}, {"a", "b"}, 0},
        {"a line over three pieces", {"ab", "cd\r", "\n"}, {"abcd"}, 0},
        {"an unended line is kept", {"x\ny"}, {"x"}, 1},
        {"empty lines", {"\r\n\n"}, {"", ""}, 0},
        {"a carriage return inside a line stays", {"a\rb\r\n"}, {"a\rb"}, 0},
        {"only the last carriage return is the line end's", {"a\r\r\n"}, {"a\r"}, 0},
        {"exactly the bound", {std::string(8, 'x') + "\r\n"}, {std::string(8, 'x')}, 0},
        {"one byte beyond it", {std::string(9, 'x') + "\n"}, {"<too long>"}, 0},
        {"beyond it in pieces, reported before the end comes", {"xxxxx", "xxxxx"}, {"<too long>"}, 0},
        {"what follows an over-long line", {"xxxxxxxxxxxx", "yyyy", "yy\nok\n"}, {"<too long>", "ok"}, 0},
        {"nine bytes and a carriage return, all in one piece",
         {std::string(9, 'x') + "\r\nz\n"},
         {"<too long>", "z"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineFramer framer(8);
        std::vector<std::string> lines;
        for (const std::string& piece : c.pieces) {
            const std::vector<std::string> more = Texts(framer.Feed(piece));
            lines.insert(lines.end(), more.begin(), more.end());
            // One more than the bound: after 8 bytes a carriage return must be held too, until the
            // next byte shows whether it belongs to the line end.
            EXPECT_LE(framer.Pending(), 9u);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(framer.Pending(), c.pending);
    }
}

// The first 1000 bytes fit within 1024; the second piece makes 2000 and triggers the report.
TEST(LineFramer, KeepsAtMostTheBoundOfAnEndlessLine) {
    LineFramer framer(1024);
    int reported = 0;
    for (int i = 0; i < 10000; ++i) {
        for (const FramedLine& line : framer.Feed(std::string(1000, 'x')))
            reported += line.TooLong ? 1 : 0;
        // Checked after every piece, since a final check alone would miss a buffer that grew in
        // between.
        ASSERT_LE(framer.Pending(), 1025u);
    }
    // The other 9998 pieces continue the same unended line, so they must not report it again.
    EXPECT_EQ(reported, 1);
}

} // namespace
} // namespace orvek::testing
