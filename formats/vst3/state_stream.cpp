#include "formats/vst3/state_stream.h"

#include <array>
#include <cstdint>

bool writeStateBytes(vst3::IBStream* stream, const SavedState& state) {
    if (!stream) return false;
    std::array<std::uint8_t, kSavedStateSize> bytes = encodeSavedState(state);
    std::size_t done = 0;
    while (done < bytes.size()) {
        vst3::int32 written = 0;
        const auto left = static_cast<vst3::int32>(bytes.size() - done);
        if (stream->write(bytes.data() + done, left, &written) != vst3::kResultOk || written <= 0 || written > left)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<SavedState> readStateBytes(vst3::IBStream* stream) {
    if (!stream) return std::nullopt;
    // One byte more than a state holds, so a longer stream is seen and refused.
    std::array<std::uint8_t, kSavedStateSize + 1> bytes{};
    std::size_t done = 0;
    while (done < bytes.size()) {
        vst3::int32 read = 0;
        const auto left = static_cast<vst3::int32>(bytes.size() - done);
        const vst3::tresult result = stream->read(bytes.data() + done, left, &read);
        if (read < 0 || read > left) return std::nullopt;
        // The end: some hosts' streams answer it with kResultFalse. Bytes short of a whole state
        // are refused by the decoder either way.
        if (read == 0) break;
        if (result != vst3::kResultOk) return std::nullopt;
        done += static_cast<std::size_t>(read);
    }
    return decodeSavedState(std::span<const std::uint8_t>(bytes.data(), done));
}
