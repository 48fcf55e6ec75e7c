// Fuzz target: the toolkit's BMP reader on any bytes, with and without the file header. It must
// refuse what it cannot read, and whatever it accepts must be a consistent image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/gui/bmp_reader.h"

namespace {

void check(bool accepted, const DecodedImage& image) {
    const bool consistent =
        accepted ? image.width > 0 && image.height > 0 && image.width <= kMaxBmpSide && image.height <= kMaxBmpSide &&
                       image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)
                 : image.pixels.empty();
    if (!consistent) {
        std::fprintf(stderr, "bmp_reader_fuzz: %s image %d x %d with %zu pixels\n", accepted ? "accepted" : "refused",
                     image.width, image.height, image.pixels.size());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodedImage file;
    check(decodeBmp(data, size, file), file);
    // The same bytes as a resource without the file header.
    DecodedImage resource;
    check(decodeDib(data, size, resource), resource);
    if (size > 14) {
        DecodedImage inner;
        check(decodeDib(data + 14, size - 14, inner), inner);
    }
    return 0;
}
