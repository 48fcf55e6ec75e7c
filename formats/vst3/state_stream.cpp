#include "formats/vst3/state_stream.h"

bool writeStreamBytes(vst3::IBStream* stream, std::span<const std::uint8_t> bytes) {
    if (!stream) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        vst3::int32 written = 0;
        const auto left = static_cast<vst3::int32>(bytes.size() - done);
        // The interface takes a mutable pointer; it only reads.
        void* from = const_cast<std::uint8_t*>(bytes.data() + done);
        if (stream->write(from, left, &written) != vst3::kResultOk || written <= 0 || written > left) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<std::span<const std::uint8_t>> readStreamBytes(vst3::IBStream* stream, StateReadBuffer& buffer) {
    if (!stream) return std::nullopt;
    std::size_t done = 0;
    while (done < buffer.size()) {
        vst3::int32 read = 0;
        const auto left = static_cast<vst3::int32>(buffer.size() - done);
        const vst3::tresult result = stream->read(buffer.data() + done, left, &read);
        if (read < 0 || read > left) return std::nullopt;
        // The end: some hosts' streams answer it with kResultFalse.
        if (read == 0) break;
        if (result != vst3::kResultOk) return std::nullopt;
        done += static_cast<std::size_t>(read);
    }
    return std::span<const std::uint8_t>(buffer.data(), done);
}
