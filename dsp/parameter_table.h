// The nine parameters: every fact about each in one row. The host's names, labels and display
// texts, the defaults of a new instance and of every program, the editor's read-outs and the
// units the audio path computes in all read this table.
//
// It lives with the engine because the engine is what gives a value its meaning, and because it
// includes nothing of ours: the engine, the editor's read-outs and the effect can all read it
// without depending on one another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum ParameterIndex : std::int32_t {
    kMix = 0,
    kSpread,
    kDelay,
    kRate1,
    kRate2,
    kDepth,
    kBypass,
    kVoices,
    kStereoVoices,
    kNumParameters
};

// What a parameter is: a continuous float, an on/off switch, or the switch that bypasses the
// effect (the one a host may show as its own bypass).
enum class ParameterKind : std::uint8_t { kContinuous, kSwitch, kBypass };

// A normalised value (0..1) in a unit: value * factor + offset, in double precision.
struct UnitScale {
    double factor;
    double offset;
};

struct ParameterInfo {
    const char* name;
    ParameterKind kind;
    // A stable identifier for descriptions that need one (lower case, words joined by '_').
    // Sessions store it: it never changes.
    const char* symbol;
    const char* label;
    // Normalised, for a new instance and every program; a switch's default is on when above 0.5.
    float defaultValue;
    // Continuous parameters only. The host's display text is hostDisplay through float2string.
    // The unit is what the editor's read-out shows (with its decimals and unit text) and what
    // the audio path computes with: Delay in milliseconds, Rate1 and Rate2 in hertz, Depth as
    // the largest modulation offset in samples (shown as ms).
    UnitScale hostDisplay;
    UnitScale unit;
    int readoutDecimals;
    const char* readoutUnit;
    // Switches only: the host's display texts for on and off.
    const char* onText;
    const char* offText;
};

inline constexpr std::array<ParameterInfo, kNumParameters> kParameterTable{{
    // name, kind, symbol, label, default, host display, unit, read-out decimals and unit text,
    // on and off texts
    {"Mix",          ParameterKind::kContinuous, "mix",           "db",     0.25f, {1.0, 0.0},   {100.0, 0.0}, 1, "%",     nullptr, nullptr},
    {"Spread",       ParameterKind::kContinuous, "spread",        "Spread", 0.5f,  {100.0, 0.0}, {100.0, 0.0}, 1, "%",     nullptr, nullptr},
    {"Delay",        ParameterKind::kContinuous, "delay",         "ms",     0.5f,  {30.0, 15.0}, {30.0, 15.0}, 1, "ms",    nullptr, nullptr},
    {"Rate1",        ParameterKind::kContinuous, "rate1",         "Hz",     0.3f,  {9.75, 0.25}, {9.75, 0.25}, 2, "Hz",    nullptr, nullptr},
    {"Rate2",        ParameterKind::kContinuous, "rate2",         "Hz",     0.5f,  {9.75, 0.25}, {9.75, 0.25}, 2, "Hz",    nullptr, nullptr},
    {"Depth",        ParameterKind::kContinuous, "depth",         "ms",     0.5f,  {28.0, 0.0},  {28.0, 0.0},  1, "ms",    nullptr, nullptr},
    {"Bypass",       ParameterKind::kBypass,     "bypass",        "active", 0.0f,  {},           {},           0, nullptr, "yes",   "no"},
    {"Voices",       ParameterKind::kSwitch,     "voices",        "voices", 1.0f,  {},           {},           0, nullptr, "4",     "2"},
    {"StereoVoices", ParameterKind::kSwitch,     "stereo_voices", "c",      0.0f,  {},           {},           0, nullptr, "yes",   "no"},
}};

constexpr const ParameterInfo& parameterInfo(std::int32_t index) {
    return kParameterTable[static_cast<std::size_t>(index)];
}

constexpr bool isValidParameter(std::int32_t index) {
    return index >= 0 && index < kNumParameters;
}
constexpr bool isContinuousParameter(std::int32_t index) {
    return isValidParameter(index) && parameterInfo(index).kind == ParameterKind::kContinuous;
}

// How many rows are continuous. They come first, so that the engine's arrays of continuous
// values are indexed like the parameters.
constexpr std::int32_t kNumContinuousParameters = [] {
    std::int32_t count = 0;
    while (count < kNumParameters && isContinuousParameter(count)) ++count;
    for (std::int32_t index = count; index < kNumParameters; ++index)
        if (isContinuousParameter(index)) return -1;
    return count;
}();
static_assert(kNumContinuousParameters >= 0, "continuous parameters come before the switches");

// A switch is on exactly when the last value set for it was greater than 0.5; its value is then
// 1, else 0.
constexpr bool switchIsOn(float value) { return value > 0.5f; }
constexpr float switchValue(bool on) { return on ? 1.0f : 0.0f; }
constexpr float switchValueOf(float value) { return switchValue(switchIsOn(value)); }

constexpr bool switchIsOnByDefault(std::int32_t index) {
    return switchIsOn(parameterInfo(index).defaultValue);
}

// Parameter texts are written with a bounded copy of at most this many bytes, terminator
// included: enough for every text above ("StereoVoices" needs 13, a display text at most 10).
constexpr std::size_t kParameterTextCapacity = 16;
