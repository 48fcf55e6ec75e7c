// The sample rates the effect accepts. Kept free of every other header so that tools which only
// drive the plug-in through its binary interface check the same range.
#pragma once

// Below the lowest rate a block piece could outrun the one-second ring; above the highest the
// ring would be absurdly large.
inline constexpr float kLowestSampleRate = 1000.0f;
inline constexpr float kHighestSampleRate = 4000000.0f;

// NaN and infinities are refused too.
constexpr bool isAcceptedSampleRate(double rate) {
    return rate >= kLowestSampleRate && rate <= kHighestSampleRate;
}
