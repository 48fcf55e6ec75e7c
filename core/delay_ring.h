// The delay ring: two channels (left, right) of one second of audio each, with the write position
// where the next input sample is stored and the read position the voices are measured from.
//
// Invariants:
// - Both positions lie in 0 .. length - 1. The write position leads the read position by the
//   delay in samples, modulo the length.
// - After every block, the cells the read position passed during it hold zero (clearBehindRead).
//   The write position reaches a cell again only after the read position has passed it, so an
//   engine that keeps adding at an old write position during a crossfade lands on zeros.
// - Both positions share one atomic word. A Delay change from any thread places the write
//   position relative to the read position while the block driver commits both after a block;
//   as two separate values, a change landing between the driver's two stores was placed from a
//   stale read position and the delay stayed off by up to one block.
#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/engine_io.h"

class DelayRing {
public:
    struct Positions {
        std::int32_t read;
        std::int32_t write;
    };

    DelayRing() = default;
    ~DelayRing();
    DelayRing(const DelayRing&) = delete;
    DelayRing& operator=(const DelayRing&) = delete;

    // Zeroed channels of `length` cells, both positions at 0. Allocates before it lets go of the
    // old channels: when that fails the ring keeps what it had and the answer is false. The same
    // length again keeps the channels and zeroes them.
    bool resize(std::int32_t length);
    bool isAllocated() const { return left && right; }
    // Zeroes every cell; the positions stay. Cells no view has been handed out for since they were
    // last zeroed still hold zero, so a ring not run since then is left as it is (a resume right
    // after a rate change would otherwise zero a freshly zeroed ring again).
    void clear();

    // Any thread: places the write position delaySamples (truncated) ahead of the read position.
    // delaySamples must lie in 0 .. length.
    void placeWrite(double delaySamples);

    // The audio thread, once per block: the engine gets a view at the positions as they stand,
    // advances the view's positions by the block, and commit stores them. A write position placed
    // by another thread during the block (always relative to `before`'s read position) is kept,
    // advanced by the block like the read position; the engine then sees a jump and crossfades
    // in its next block.
    DelayRingView view(const Positions& before) {
        written.store(true, std::memory_order_relaxed);
        return {left, right, ringLength, before.write, before.read};
    }
    void commit(const Positions& before, const DelayRingView& advanced, std::int32_t sampleFrames);
    // Zeroes the sampleFrames cells just behind the read position.
    void clearBehindRead(std::int32_t sampleFrames);

    // Inline, so a test that holds the instance through the loaded library reads them without
    // linking the plug-in's code.
    std::int32_t length() const { return ringLength; }
    const float* channel(int index) const { return index == 0 ? left : right; }
    Positions positions() const { return unpack(packed.load(std::memory_order_relaxed)); }

private:
    static constexpr std::uint64_t pack(const Positions& p) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.read)) << 32) |
               static_cast<std::uint32_t>(p.write);
    }
    static constexpr Positions unpack(std::uint64_t word) {
        return {static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32)),
                static_cast<std::int32_t>(static_cast<std::uint32_t>(word))};
    }

    float* left = nullptr;
    float* right = nullptr;
    std::int32_t ringLength = 0;
    std::atomic<std::uint64_t> packed{0};
    // A view was handed out since the cells were last zeroed.
    std::atomic<bool> written{false};
};
