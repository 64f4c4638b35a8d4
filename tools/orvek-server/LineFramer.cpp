/*
 * Splits a byte stream at each "\n", carrying the unfinished tail in partial_ and the skipping
 * state in dropping_ from one Feed to the next, so pieces must come in arrival order.
 */
#include "orvek-server/LineFramer.h"

namespace orvek::server {

std::vector<FramedLine> LineFramer::Feed(std::string_view bytes) {
    std::vector<FramedLine> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!dropping_) {
            // One byte more than the bound may be the "\r" of the line end.
            if (partial_.size() + piece.size() > maxLine_ + 1) {
                partial_.clear();
                dropping_ = true;
                lines.push_back({{}, true});
            } else {
                partial_.append(piece);
            }
        }
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
        if (dropping_) {
            dropping_ = false;
            continue;
        }
        std::string line = std::move(partial_);
        partial_.clear();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The looser test above lets one spare byte through: with a bound of 4, "abcd\r" ends up
        // as "abcd", while "abcde" gets here with 5 bytes and is reported.
        if (line.size() > maxLine_)
            lines.push_back({{}, true});
        else
            lines.push_back({std::move(line), false});
    }
    return lines;
}

} // namespace orvek::server
