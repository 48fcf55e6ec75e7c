// Four-point, fifth-order interpolated read of one delay-ring channel.
#pragma once

#include <cstdint>

// Fifth-order polynomial through four consecutive samples, evaluated between y0 (x = 0) and
// y1 (x = 1). Nested in exactly this order: the engines' outputs are compared bit for bit.
inline double interpolateQuintic(double x, float yMinus1Sample, float y0Sample, float y1Sample,
                                 float y2Sample) {
    const double yMinus1 = yMinus1Sample;
    const double y0 = y0Sample;
    const double y1 = y1Sample;
    const double y2 = y2Sample;
    const double d1 = y1 - y0;
    const double d2 = y2 - yMinus1;
    return y0 + 0.5 * x *
                    ((y1 - yMinus1) +
                     x * ((yMinus1 - 2.0 * y0 + y1) +
                          x * ((9.0 * d1 - 3.0 * d2) +
                               x * ((5.0 * d2 - 15.0 * d1) + x * (6.0 * d1 - 2.0 * d2)))));
}

// Where a read position lands: the first of its four ring indices and the fraction.
struct TapIndices {
    std::int32_t index[4];
    double fraction;
};

// Splits a read position (at least 1, at most ringLength + 28) into four ring indices, each index
// at or past the ring's end brought back by one ring length.
inline TapIndices splitTapPosition(std::int32_t ringLength, double position) {
    const auto n = static_cast<std::int32_t>(position);
    TapIndices tap{{n - 1, n, n + 1, n + 2}, position - n};
    if (tap.index[3] >= ringLength) {
        for (std::int32_t& index : tap.index) {
            if (index >= ringLength) index -= ringLength;
        }
    }
    return tap;
}

inline double readTap(const TapIndices& tap, const float* channel) {
    return interpolateQuintic(tap.fraction, channel[tap.index[0]], channel[tap.index[1]],
                              channel[tap.index[2]], channel[tap.index[3]]);
}

inline double readTap(const float* channel, std::int32_t ringLength, double position) {
    return readTap(splitTapPosition(ringLength, position), channel);
}
