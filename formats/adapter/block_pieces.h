// Cuts one block at the times of its parameter events, so that each change takes effect at its
// own frame: the frames before an event's time run with the values before it, the frames from its
// time on with the new value.
//
// Events are expected in time order; one that arrives out of order, or past the block's end,
// takes effect at the earliest point still to come (it is never lost, and no piece runs twice).
#pragma once

#include <cstdint>

// timeOf(i) gives event i's frame; apply(i) applies it; run(start, length) processes frames
// [start, start + length). Every piece is at least one frame long.
template <typename TimeOf, typename Apply, typename Run>
void runInPieces(std::uint32_t frames, std::uint32_t eventCount, TimeOf timeOf, Apply apply, Run run) {
    std::uint32_t next = 0;
    std::uint32_t start = 0;
    while (start < frames) {
        while (next < eventCount && timeOf(next) <= start) apply(next++);
        std::uint32_t end = frames;
        if (next < eventCount && timeOf(next) < frames) end = timeOf(next);
        run(start, end - start);
        start = end;
    }
    while (next < eventCount) apply(next++);
}
