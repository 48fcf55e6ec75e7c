// Four-point, fifth-order interpolated reads of the delay ring's channels. The reads are static, as
// the arithmetic they use is: each file that includes them has its own copy.
#pragma once

#include <cstdint>

#include "dsp/tap_reach.h"
#include "dsp/voice_arithmetic.h"

// The polynomial through four consecutive samples, evaluated between y0 (x = 0) and y1 (x = 1).
static inline double interpolateQuintic(double x, float yMinus1, float y0, float y1, float y2) {
    return quinticAt(quinticThrough<double>(yMinus1, y0, y1, y2), x);
}

// Where a read position lands: the first of its four ring indices and the fraction.
struct TapIndices {
    std::int32_t index[4];
    double fraction;
};

// Splits a read position (above 0, at most ringLength + kLargestVoiceOffset) into four ring
// indices, each index at or past the ring's end brought back by one ring length. A position is at
// least 1 but for a rounding step: a Depth ramp down to 0 can end just below 0, and at read
// position 0 the first index is then -1, the ring's last cell.
inline TapIndices splitTapPosition(std::int32_t ringLength, double position) {
    const auto n = static_cast<std::int32_t>(position);
    TapIndices tap{{n - 1, n, n + 1, n + 2}, position - n};
    // One test for both ends: n - 1 below 0 turns into a huge unsigned number.
    if (static_cast<std::uint32_t>(tap.index[0]) > static_cast<std::uint32_t>(ringLength - 4)) {
        for (std::int32_t& index : tap.index) {
            if (index >= ringLength) index -= ringLength;
            if (index < 0) index += ringLength;
        }
    }
    return tap;
}

static inline double readTap(const TapIndices& tap, const float* channel) {
    return interpolateQuintic(tap.fraction, channel[tap.index[0]], channel[tap.index[1]],
                              channel[tap.index[2]], channel[tap.index[3]]);
}

static inline double readTap(const float* channel, std::int32_t ringLength, double position) {
    return readTap(splitTapPosition(ringLength, position), channel);
}

// Two reads at once, one per lane of a two-double vector: both ring channels of one voice (stereo
// input), or two voices of the one channel (mono input). Each lane has the bits of readTap.
struct ReadPair {
    double first;
    double second;
};

static inline ReadPair readTapPair(const TapIndices& firstTap, const float* firstChannel,
                            const TapIndices& secondTap, const float* secondChannel) {
    using TwoLanes = double __attribute__((vector_size(16)));
    const auto sample = [&](int k) {
        return TwoLanes{firstChannel[firstTap.index[k]], secondChannel[secondTap.index[k]]};
    };
    const TwoLanes x = {firstTap.fraction, secondTap.fraction};
    const TwoLanes v = quinticAt(quinticThrough(sample(0), sample(1), sample(2), sample(3)), x);
    return {v[0], v[1]};
}
