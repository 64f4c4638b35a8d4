#pragma once
// Cuts what one client sends into lines. Bytes arrive in pieces of any size: a line may
// be split over many reads and one read may hold many lines. A line ends at "\n"; a "\r"
// just before it belongs to the line end. The part of a line not yet ended is kept, but
// never more than the bound: a longer line is reported once and dropped up to its end, so
// a client that never sends a line end costs at most the bound.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvek::server {

struct FramedLine {
    std::string Text;     // without its line end
    bool TooLong = false; // the line passed the bound: Text is empty, the line is dropped
};

class LineFramer {
public:
    explicit LineFramer(std::size_t maxLine) : maxLine_(maxLine) {}

    // The lines that `bytes` completes, in order (an over-long line as soon as it passes
    // the bound, even before its end has come).
    std::vector<FramedLine> Feed(std::string_view bytes);

    std::size_t Pending() const { return partial_.size(); }

private:
    std::size_t maxLine_;
    std::string partial_;
    bool dropping_ = false; // inside an over-long line, already reported
};

} // namespace orvek::server
