#include "formats/adapter/parameter_units.h"

#include <algorithm>
#include <cmath>

#include "dsp/parameter_table.h"
#include "formats/adapter/float_bits.h"

namespace {

float forward(const UnitScale& scale, float normalised) {
    return static_cast<float>(static_cast<double>(normalised) * scale.factor + scale.offset);
}

// Floats as ordered integers: neighbouring floats have neighbouring keys (both zeros share 0).
std::int64_t keyOf(float value) {
    const auto bits = floatBits(value);
    const auto magnitude = static_cast<std::int64_t>(bits & 0x7fffffffu);
    return (bits & 0x80000000u) ? -magnitude : magnitude;
}
float fromKey(std::int64_t key) {
    const auto magnitude = static_cast<std::uint32_t>(key < 0 ? -key : key);
    return floatFromBits(key < 0 ? (magnitude | 0x80000000u) : magnitude);
}

// The last key in the direction `step` (+1 or -1) from `found` whose float still gives `unit`:
// the floats that give one unit value are a run, as the scale is increasing.
std::int64_t endOfRun(const UnitScale& scale, float unit, std::int64_t found, std::int64_t step) {
    constexpr std::int64_t kLimit = 0x7f800000;  // the keys of infinity
    std::int64_t inside = found, distance = 1;
    std::int64_t outside = found;
    for (;;) {
        const std::int64_t probe = found + step * distance;
        if (probe > kLimit || probe < -kLimit || forward(scale, fromKey(probe)) != unit) {
            outside = probe;
            break;
        }
        inside = probe;
        distance *= 2;
    }
    while ((outside - inside) * step > 1) {
        const std::int64_t middle = inside + (outside - inside) / 2;
        if (forward(scale, fromKey(middle)) == unit) inside = middle;
        else outside = middle;
    }
    return inside;
}

// Of the floats from low to high (0 < low <= high), one with the shortest decimal, the one
// nearest `exact` among those; found = false when none has fewer than ten digits. A decimal
// counts when its nearest float lies in the run, even where the decimal itself lies just outside.
float shortestDecimalBetween(float low, float high, double exact, bool& found) {
    const int topExponent = static_cast<int>(std::floor(std::log10(static_cast<double>(high))));
    for (int digits = 1; digits <= 10; ++digits) {
        const double step = std::pow(10.0, topExponent - digits + 1);
        const double first = std::floor(static_cast<double>(low) / step);
        const double last = std::ceil(static_cast<double>(high) / step);
        // Many decimals of this length in the run: the one nearest the quotient is inside it.
        const double from = last - first > 8 ? std::clamp(std::nearbyint(exact / step), first, last) : first;
        const double to = last - first > 8 ? from : last;
        float best = low;
        double bestDistance = INFINITY;
        for (double count = from; count <= to; ++count) {
            const auto candidate = static_cast<float>(count * step);
            const double distance = std::fabs(static_cast<double>(candidate) - exact);
            if (candidate >= low && candidate <= high && distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
        if (bestDistance < INFINITY) {
            found = true;
            return best;
        }
    }
    found = false;
    return low;
}

}  // namespace

float unitFromNormalised(std::int32_t index, float normalised) {
    if (!isContinuousParameter(index)) return normalised;
    return forward(parameterInfo(index).unit, normalised);
}

float normalisedFromUnit(std::int32_t index, float unit) {
    if (!isContinuousParameter(index)) return unit;
    const UnitScale& scale = parameterInfo(index).unit;
    const double exact = (static_cast<double>(unit) - scale.offset) / scale.factor;
    const float nearest = static_cast<float>(exact);
    if (!std::isfinite(nearest)) return nearest;
    // Where the scale spreads floats apart, the float the unit came from is within a step or two
    // of the nearest one; where it packs them together, a whole run of floats gives this unit.
    std::int64_t found = keyOf(nearest);
    bool isProduced = false;
    for (std::int64_t offset : {0, -1, 1, -2, 2}) {
        if (forward(scale, fromKey(found + offset)) == unit) {
            found += offset;
            isProduced = true;
            break;
        }
    }
    if (!isProduced) return nearest;
    float low = fromKey(endOfRun(scale, unit, found, -1));
    float high = fromKey(endOfRun(scale, unit, found, +1));
    // The value a user or a session wrote (0.7, 0.007) rather than a neighbour such as
    // 0.0069999997: the shortest decimal of the run, nearest the exact quotient.
    if (low <= 0.0f && high >= 0.0f) return 0.0f;
    const bool negative = high < 0.0f;
    if (negative) {
        const float swap = low;
        low = -high;
        high = -swap;
    }
    bool decimalFound = false;
    float chosen = shortestDecimalBetween(low, high, negative ? -exact : exact, decimalFound);
    if (!decimalFound) chosen = std::clamp(static_cast<float>(std::fabs(exact)), low, high);
    return negative ? -chosen : chosen;
}
