// The component's state through a host's IBStream: the same versioned bytes as every format's
// saved state.
#pragma once

#include <optional>

#include "formats/clap/saved_state.h"
#include "formats/vst3/vst3_abi.h"

// Writes the whole state; false when the stream takes less than all of it or fails.
bool writeStateBytes(vst3::IBStream* stream, const SavedState& state);
// Reads to the end of the stream, in pieces of any size, and decodes; nothing when the stream
// fails or holds anything but exactly one valid state.
std::optional<SavedState> readStateBytes(vst3::IBStream* stream);
