// Shared pieces of the host-behaviour validation tests: awkward values, test signals and the
// invariants every instance must keep whatever a host does to it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/guarded_buffer.h"
#include "tests/support/plugin_host.h"

namespace validation {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();

// Parameter values a careless or broken host may send, in range and out of it.
inline const std::vector<float>& awkwardValues() {
    static const std::vector<float> values = {
        0.0f, 1.0f, -0.0f, 0.5f, 0.50000006f, kDenormal, -kDenormal, 1e-30f, kNaN, -kNaN, kInf, -kInf,
        1e30f, -1e30f, -1.0f, 2.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    return values;
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Both ring positions inside the ring, and the write position ahead of the read position by the
// delay the live Delay value asks for (clamped to 0..1 as the plug-in does).
inline ::testing::AssertionResult positionsConsistent(const ChorusEffect& effect, float delay) {
    const std::int32_t length = effect.getRingLength();
    const std::int32_t read = effect.getReadPosition();
    const std::int32_t write = effect.getWritePosition();
    if (length <= 0 || read < 0 || read >= length || write < 0 || write >= length) {
        return ::testing::AssertionFailure() << "positions outside the ring: read " << read << " write "
                                             << write << " ring " << length;
    }
    const float clamped = !(delay >= 0.0f) ? 0.0f : (delay > 1.0f ? 1.0f : delay);
    const double delayMs = static_cast<double>(clamped) * 30.0 + 15.0;
    const auto expected =
        static_cast<std::int32_t>(delayMs * static_cast<double>(length) * static_cast<double>(0.001f));
    const std::int32_t distance = ((write - read) % length + length) % length;
    if (distance != expected) {
        return ::testing::AssertionFailure() << "write leads read by " << distance << ", expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

inline bool allFinite(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) return false;
    }
    return true;
}

enum class Signal { Silence, FullScaleSquare, FullScaleDc, Denormal, Noise, Sine, NaN, PlusInf, MinusInf, Huge };

inline const char* signalName(Signal s) {
    switch (s) {
        case Signal::Silence: return "silence";
        case Signal::FullScaleSquare: return "full-scale square";
        case Signal::FullScaleDc: return "full-scale DC";
        case Signal::Denormal: return "denormals";
        case Signal::Noise: return "noise";
        case Signal::Sine: return "sine";
        case Signal::NaN: return "NaN";
        case Signal::PlusInf: return "+Inf";
        case Signal::MinusInf: return "-Inf";
        case Signal::Huge: return "1e30";
    }
    return "?";
}

// Finite and within full scale: the output must stay finite for these.
inline bool isAudio(Signal s) {
    return s != Signal::NaN && s != Signal::PlusInf && s != Signal::MinusInf && s != Signal::Huge;
}

// Sample `position` (absolute frame number) of channel `channel` of a test signal.
inline float signalSample(Signal s, std::int64_t position, int channel, std::uint32_t seed = 1) {
    switch (s) {
        case Signal::Silence: return 0.0f;
        case Signal::FullScaleSquare: return ((position / 37 + channel) % 2) ? 1.0f : -1.0f;
        case Signal::FullScaleDc: return channel ? -1.0f : 1.0f;
        case Signal::Denormal: return (position % 2 ? -1.0f : 1.0f) * kDenormal * static_cast<float>(1 + position % 100);
        case Signal::Noise: {
            std::uint32_t x = static_cast<std::uint32_t>(position) * 2654435761u + seed * 40503u + static_cast<std::uint32_t>(channel) * 977u;
            x ^= x >> 15;
            x *= 2246822519u;
            x ^= x >> 13;
            return static_cast<float>(x) / 2147483648.0f - 1.0f;
        }
        case Signal::Sine:
            return static_cast<float>(0.8 * std::sin(static_cast<double>(position) * (0.01 + 0.003 * seed) + channel));
        case Signal::NaN: return kNaN;
        case Signal::PlusInf: return kInf;
        case Signal::MinusInf: return -kInf;
        case Signal::Huge: return channel ? -1e30f : 1e30f;
    }
    return 0.0f;
}

}  // namespace validation
