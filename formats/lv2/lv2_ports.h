// The LV2 edition's identity and ports, shared by its description (generated at build time), its
// DSP binary and its UI binary. Ports 0 to 3 are audio, then one control port per parameter in the
// table's order: the port of parameter i is kFirstControlPort + i.
//
// Control ports carry what the editor shows: the continuous parameters in their unit (%, ms, Hz),
// Voices as the voice count (2 or 4), StereoVoices as a toggle (0 or 1), and Bypass inverted as
// the host's lv2:enabled (1 = processing, 0 = bypassed).
#pragma once

#include <cstdint>

#include "core/identity.h"
#include "dsp/parameter_table.h"

namespace lv2 {

inline constexpr const char* kPluginUri = kLv2PluginUri;
inline constexpr const char* kUiUri = kLv2UiUri;
inline constexpr const char* kDspBinary = kLv2DspBinary;
inline constexpr const char* kUiBinary = kLv2UiBinary;

enum AudioPort : std::uint32_t { kInputLeft = 0, kInputRight, kOutputLeft, kOutputRight, kFirstControlPort };
inline constexpr std::uint32_t kPortCount = kFirstControlPort + static_cast<std::uint32_t>(kNumParameters);

constexpr std::uint32_t controlPort(std::int32_t parameter) {
    return kFirstControlPort + static_cast<std::uint32_t>(parameter);
}
// The parameter of a control port, or -1.
constexpr std::int32_t parameterOfPort(std::uint32_t port) {
    return port >= kFirstControlPort && port < kPortCount ? static_cast<std::int32_t>(port - kFirstControlPort) : -1;
}

// Voices' port values, read from the table's display texts ("2" off, "4" on).
float voiceCount(bool on);

// A control port's value to the parameter's normalised value and back. The switches follow the
// VST 2 rule (on above 0.5 of their normalised value): StereoVoices passes its value through,
// Voices is on above the midpoint of its two counts, Bypass is 1 - enabled.
float normalisedFromPort(std::int32_t parameter, float portValue);
float portFromNormalised(std::int32_t parameter, float normalised);

// The port's symbol: the parameter's symbol ("stereo_voices"); the bypass port, which carries
// the host's lv2:enabled, is "enabled". Sessions store it: it never changes.
const char* portSymbol(std::int32_t parameter);

}  // namespace lv2
