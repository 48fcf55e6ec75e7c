// A saved state through the host's streams.
#pragma once

#include <optional>

#include "formats/clap/clap_abi.h"
#include "formats/adapter/saved_state.h"

// Writes the whole state; false when the stream takes less than all of it or fails.
bool writeSavedState(const clap::OutputStream& stream, const SavedState& state);
// Reads to the end of the stream (hosts may hand the bytes over in pieces of any size) and
// decodes; nothing when the stream fails, holds more or less than one state, or an invalid one.
std::optional<SavedState> readSavedState(const clap::InputStream& stream);
