// The state a host saves for one instance (through the CLAP and VST 3 editions' state streams):
// the current program and the nine parameter values. Its bytes, little-endian whatever the machine:
//
//   offset  size  content
//        0     4  "PkCh"
//        4     4  format version, 1
//        8     4  current program, 0..15
//       12    36  the nine normalised values as 32-bit floats, in parameter order
//
// A stream that differs in any way (another tag or version, a program or value out of range,
// fewer or more bytes) is refused as a whole; a later version that adds fields gets a new number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "dsp/parameter_table.h"

struct SavedState {
    std::int32_t program = 0;
    std::array<float, kNumParameters> values{};
};

inline constexpr std::uint32_t kSavedStateVersion = 1;
inline constexpr std::size_t kSavedStateSize = 12 + 4 * kNumParameters;

std::array<std::uint8_t, kSavedStateSize> encodeSavedState(const SavedState& state);
// The state these bytes hold, or nothing when they are not exactly one valid state.
std::optional<SavedState> decodeSavedState(std::span<const std::uint8_t> bytes);
