// Fuzz target: the CLAP state loader on any bytes, handed over by a stream in pieces of varying
// size as hosts do. The first byte chooses the piece sizes, the rest is the stream. Whatever the
// loader accepts must be exactly the bytes of a state it would write itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/clap/state_stream.h"

namespace {

struct PiecewiseStream {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t pattern;
    std::size_t calls = 0;
};

std::int64_t readPiece(const clap::InputStream* stream, void* buffer, std::uint64_t wanted) {
    auto& source = *static_cast<PiecewiseStream*>(stream->ctx);
    // Piece sizes 1..8 in a pattern the first byte picks; its top bit makes the 5th call fail.
    if ((source.pattern & 0x80) && ++source.calls == 5) return -1;
    const std::size_t piece = 1 + ((source.pattern >> (source.calls % 3)) & 7);
    const std::size_t n = std::min({piece, static_cast<std::size_t>(wanted), source.size - source.at});
    std::memcpy(buffer, source.data + source.at, n);
    source.at += n;
    return static_cast<std::int64_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    PiecewiseStream source{data + 1, size - 1, 0, data[0]};
    const clap::InputStream stream{&source, readPiece};
    const std::optional<SavedState> state = readSavedState(stream);
    if (!state) return 0;
    const auto again = encodeSavedState(*state);
    if (source.size != again.size() || std::memcmp(source.data, again.data(), again.size()) != 0) {
        std::fprintf(stderr, "clap_state_fuzz: accepted %zu bytes that are not a saved state\n", source.size);
        std::abort();
    }
    return 0;
}
