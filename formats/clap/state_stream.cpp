#include "formats/clap/state_stream.h"

#include <array>

bool writeSavedState(const clap::OutputStream& stream, const SavedState& state) {
    const auto bytes = encodeSavedState(state);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint64_t wanted = bytes.size() - done;
        const std::int64_t written = stream.write(&stream, bytes.data() + done, wanted);
        if (written <= 0 || static_cast<std::uint64_t>(written) > wanted) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<SavedState> readSavedState(const clap::InputStream& stream) {
    // One byte of room past a state shows a stream that is too long without reading all of it.
    std::array<std::uint8_t, kSavedStateSize + 1> bytes{};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint64_t wanted = bytes.size() - done;
        const std::int64_t got = stream.read(&stream, bytes.data() + done, wanted);
        if (got == 0) break;
        if (got < 0 || static_cast<std::uint64_t>(got) > wanted) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return decodeSavedState(std::span<const std::uint8_t>(bytes.data(), done));
}
