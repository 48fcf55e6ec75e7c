// The component's state through a host's IBStream: the same versioned bytes as every format's
// saved state (formats/adapter/saved_state.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/adapter/saved_state.h"
#include "formats/vst3/vst3_abi.h"

// Writes all the bytes; false when the stream takes less than all of them or fails.
bool writeStreamBytes(vst3::IBStream* stream, std::span<const std::uint8_t> bytes);

// Up to one byte more than a state holds, so that a longer stream is seen and refused.
using StateReadBuffer = std::array<std::uint8_t, kSavedStateSize + 1>;
// Reads to the end of the stream, in pieces of any size; the bytes read, or nothing when the
// stream fails. The decoder (EffectAdapter::loadStateBytes) then refuses anything but exactly one
// valid state.
std::optional<std::span<const std::uint8_t>> readStreamBytes(vst3::IBStream* stream, StateReadBuffer& buffer);
