#include "host/gui/bmp_reader.h"

#include <new>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER; later versions extend it
constexpr std::uint32_t kUncompressed = 0;

std::uint32_t readU16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t readU32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

CPixel rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (CPixel{r} << 16) | (CPixel{g} << 8) | b;
}

// `infoStart` is where the info header begins: after the file header in a file, at 0 in a
// Windows bitmap resource. Without a file header the pixels follow the palette directly.
bool decode(const std::uint8_t* data, std::size_t size, std::size_t infoStart, bool hasFileHeader,
            DecodedImage& out) {
    if (!data || size < infoStart + kInfoHeaderSize) return false;
    if (hasFileHeader && (data[0] != 'B' || data[1] != 'M')) return false;
    const std::uint8_t* info = data + infoStart;
    const std::uint32_t infoSize = readU32(info);
    if (infoSize < kInfoHeaderSize || infoSize > size - infoStart) return false;

    const auto width = static_cast<std::int32_t>(readU32(info + 4));
    const auto rawHeight = static_cast<std::int32_t>(readU32(info + 8));
    const std::uint32_t planes = readU16(info + 12);
    const std::uint32_t bitsPerPixel = readU16(info + 14);
    const std::uint32_t compression = readU32(info + 16);
    const std::uint32_t coloursUsed = readU32(info + 32);
    std::size_t pixelOffset = hasFileHeader ? readU32(data + 10) : 0;

    if (planes != 1 || compression != kUncompressed) return false;
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) return false;
    if (width <= 0 || width > kMaxBmpSide) return false;
    if (rawHeight == 0 || rawHeight < -kMaxBmpSide || rawHeight > kMaxBmpSide) return false;
    const bool topDown = rawHeight < 0;
    const std::int32_t height = topDown ? -rawHeight : rawHeight;

    // The palette follows the info header, four bytes (blue, green, red, unused) per entry.
    std::vector<CPixel> palette;
    if (bitsPerPixel <= 8) {
        const std::uint32_t maxEntries = 1u << bitsPerPixel;
        const std::uint32_t entries = coloursUsed == 0 ? maxEntries : coloursUsed;
        if (entries > maxEntries) return false;
        const std::size_t paletteStart = infoStart + infoSize;
        if (paletteStart > size || (size - paletteStart) / 4 < entries) return false;
        if (!hasFileHeader) pixelOffset = paletteStart + 4 * std::size_t{entries};
        palette.reserve(entries);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint8_t* e = data + paletteStart + 4 * std::size_t{i};
            palette.push_back(rgb(e[2], e[1], e[0]));
        }
        if (pixelOffset < paletteStart + 4 * std::size_t{entries}) return false;
    } else if (!hasFileHeader) {
        pixelOffset = infoStart + infoSize;
    } else if (pixelOffset < infoStart + infoSize) {
        return false;
    }

    // Rows are padded to four bytes. Both sides are at most kMaxBmpSide, so nothing overflows.
    const std::size_t rowBytes = ((std::size_t{bitsPerPixel} * width + 31) / 32) * 4;
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(height);
    if (pixelOffset > size || size - pixelOffset < pixelBytes) return false;

    std::vector<CPixel> pixels;
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t stored = topDown ? y : height - 1 - y;
        const std::uint8_t* row = data + pixelOffset + rowBytes * static_cast<std::size_t>(stored);
        CPixel* target = pixels.data() + static_cast<std::size_t>(y) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            if (bitsPerPixel == 24) {
                const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
                target[x] = rgb(p[2], p[1], p[0]);
                continue;
            }
            const std::uint32_t index =
                bitsPerPixel == 8 ? row[x] : (row[x >> 3] >> (7 - (x & 7))) & 1u;
            if (index >= palette.size()) return false;
            target[x] = palette[index];
        }
    }
    out.width = width;
    out.height = height;
    out.pixels = std::move(pixels);
    return true;
}

}  // namespace

bool decodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    out = DecodedImage{};
    try {
        return decode(data, size, kFileHeaderSize, true, out);
    } catch (const std::bad_alloc&) {
        out = DecodedImage{};
        return false;
    }
}

bool decodeDib(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    out = DecodedImage{};
    try {
        return decode(data, size, 0, false, out);
    } catch (const std::bad_alloc&) {
        out = DecodedImage{};
        return false;
    }
}
