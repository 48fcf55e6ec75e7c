// Where a block is cut for its parameter events, and when each event takes effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/adapter/block_pieces.h"

namespace {

// The calls in order: "e<i>" for an applied event, "<start>+<length>" for a piece.
std::string trace(std::uint32_t frames, const std::vector<std::uint32_t>& times) {
    std::string out;
    runInPieces(
        frames, static_cast<std::uint32_t>(times.size()), [&](std::uint32_t i) { return times[i]; },
        [&](std::uint32_t i) { out.append("e").append(std::to_string(i)).append(" "); },
        [&](std::uint32_t start, std::uint32_t length) {
            out += std::to_string(start) + "+" + std::to_string(length) + " ";
        });
    return out;
}

}  // namespace

TEST(ClapBlockPieces, CutsAtEachEventTime) {
    struct Case {
        std::uint32_t frames;
        std::vector<std::uint32_t> times;
        const char* expected;
    };
    const Case cases[] = {
        {512, {}, "0+512 "},
        {512, {0}, "e0 0+512 "},
        {512, {0, 0, 0}, "e0 e1 e2 0+512 "},
        {512, {100}, "0+100 e0 100+412 "},
        {512, {100, 100, 300}, "0+100 e0 e1 100+200 e2 300+212 "},
        {512, {511}, "0+511 e0 511+1 "},
        {1, {0}, "e0 0+1 "},
        // Past the end: applied after the block, never lost.
        {512, {512, 9000}, "0+512 e0 e1 "},
        // Out of order: the late one takes effect at once, where the cut has got to.
        {512, {300, 100}, "0+300 e0 e1 300+212 "},
        // No frames: the values still change (as a flush does).
        {0, {0, 5}, "e0 e1 "},
    };
    for (const Case& c : cases) EXPECT_EQ(trace(c.frames, c.times), c.expected) << c.expected;
}
