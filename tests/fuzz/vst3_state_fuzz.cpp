// Fuzz target: the VST 3 state loader on any bytes, through an IBStream that hands them over in
// pieces of varying size, may fail part way and may answer the end with kResultFalse, as hosts'
// streams do. The first byte chooses the pieces, the rest is the stream. Whatever the loader
// accepts must be exactly the bytes of a state it would write itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/vst3/state_stream.h"

namespace {

class PiecewiseStream final : public vst3::IBStream {
public:
    PiecewiseStream(const std::uint8_t* bytes, std::size_t count, std::uint8_t choice)
        : data(bytes), size(count), pattern(choice) {}
    vst3::tresult PEKT_VST3_API queryInterface(const vst3::TUID, void**) override { return vst3::kNoInterface; }
    vst3::uint32 PEKT_VST3_API addRef() override { return 1; }
    vst3::uint32 PEKT_VST3_API release() override { return 1; }
    vst3::tresult PEKT_VST3_API read(void* buffer, vst3::int32 wanted, vst3::int32* done) override {
        *done = 0;
        ++calls;
        // Bit 7: the 5th call fails; bit 6: the end is answered with kResultFalse.
        if ((pattern & 0x80) && calls == 5) return vst3::kInternalError;
        const std::size_t piece = 1 + ((pattern >> (calls % 3)) & 7);
        const std::size_t n = std::min({piece, static_cast<std::size_t>(wanted), size - at});
        std::memcpy(buffer, data + at, n);
        at += n;
        *done = static_cast<vst3::int32>(n);
        return n == 0 && (pattern & 0x40) ? vst3::kResultFalse : vst3::kResultOk;
    }
    vst3::tresult PEKT_VST3_API write(void*, vst3::int32, vst3::int32*) override { return vst3::kNotImplemented; }
    vst3::tresult PEKT_VST3_API seek(vst3::int64, vst3::int32, vst3::int64*) override { return vst3::kNotImplemented; }
    vst3::tresult PEKT_VST3_API tell(vst3::int64*) override { return vst3::kNotImplemented; }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t pattern;
    std::size_t calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    PiecewiseStream stream(data + 1, size - 1, data[0]);
    StateReadBuffer buffer;
    const std::optional<std::span<const std::uint8_t>> bytes = readStreamBytes(&stream, buffer);
    if (!bytes) return 0;
    const std::optional<SavedState> state = decodeSavedState(*bytes);
    if (!state) return 0;
    const auto again = encodeSavedState(*state);
    if (stream.size != again.size() || std::memcmp(stream.data, again.data(), again.size()) != 0) {
        std::fprintf(stderr, "vst3_state_fuzz: accepted %zu bytes that are not a saved state\n", stream.size);
        std::abort();
    }
    return 0;
}
