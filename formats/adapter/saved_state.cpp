#include "formats/adapter/saved_state.h"

#include <cstring>

#include "core/chorus_program.h"
#include "formats/adapter/float_bits.h"

namespace {

constexpr std::uint8_t kTag[4] = {'P', 'k', 'C', 'h'};

void putWord(std::uint8_t* at, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t getWord(const std::uint8_t* at) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return word;
}

}  // namespace

std::array<std::uint8_t, kSavedStateSize> encodeSavedState(const SavedState& state) {
    std::array<std::uint8_t, kSavedStateSize> bytes{};
    std::memcpy(bytes.data(), kTag, sizeof kTag);
    putWord(bytes.data() + 4, kSavedStateVersion);
    putWord(bytes.data() + 8, static_cast<std::uint32_t>(state.program));
    for (std::size_t i = 0; i < state.values.size(); ++i)
        putWord(bytes.data() + 12 + 4 * i, floatBits(state.values[i]));
    return bytes;
}

std::optional<SavedState> decodeSavedState(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kSavedStateSize) return std::nullopt;
    if (std::memcmp(bytes.data(), kTag, sizeof kTag) != 0) return std::nullopt;
    if (getWord(bytes.data() + 4) != kSavedStateVersion) return std::nullopt;
    SavedState state;
    const std::uint32_t program = getWord(bytes.data() + 8);
    if (program >= static_cast<std::uint32_t>(kNumPrograms)) return std::nullopt;
    state.program = static_cast<std::int32_t>(program);
    for (std::size_t i = 0; i < state.values.size(); ++i) {
        const float value = floatFromBits(getWord(bytes.data() + 12 + 4 * i));
        // A host only ever sets values in 0..1; anything else did not come from a save.
        if (!(value >= 0.0f && value <= 1.0f)) return std::nullopt;
        state.values[i] = value;
    }
    return state;
}
