#include "bmp_file.h"

#include <cstdio>

namespace {

class Bytes {
public:
    void u8(unsigned value) { data.push_back(static_cast<std::uint8_t>(value)); }
    void u16(unsigned value) {
        u8(value & 0xff);
        u8(value >> 8);
    }
    void u32(std::uint32_t value) {
        u16(value & 0xffff);
        u16(value >> 16);
    }
    std::vector<std::uint8_t> data;
};

int rowBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

void writeHeaders(Bytes& out, int width, int height, int bitsPerPixel, int paletteEntries) {
    const std::uint32_t offset = 14 + 40 + 4 * paletteEntries;
    const std::uint32_t imageSize = rowBytes(width, bitsPerPixel) * height;
    out.u8('B');
    out.u8('M');
    out.u32(offset + imageSize);
    out.u32(0);
    out.u32(offset);
    out.u32(40);
    out.u32(width);
    out.u32(height);  // positive: bottom-up rows
    out.u16(1);
    out.u16(bitsPerPixel);
    out.u32(0);  // BI_RGB
    out.u32(imageSize);
    out.u32(2835);  // 72 dots per inch
    out.u32(2835);
    out.u32(paletteEntries);
    out.u32(0);
}

bool save(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data.data(), 1, bytes.data.size(), file) == bytes.data.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool writeBmp24(const std::string& path, int width, int height, const std::vector<Rgb8>& pixels) {
    Bytes out;
    writeHeaders(out, width, height, 24, 0);
    const int padding = rowBytes(width, 24) - width * 3;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb8& p = pixels[y * width + x];
            out.u8(p.b);
            out.u8(p.g);
            out.u8(p.r);
        }
        for (int i = 0; i < padding; ++i) out.u8(0);
    }
    return save(path, out);
}

bool writeBmpIndexed(const std::string& path, int width, int height, int bitsPerPixel,
                     const std::vector<Rgb8>& palette, const std::vector<std::uint8_t>& indices) {
    const int entries = 1 << bitsPerPixel;
    if (static_cast<int>(palette.size()) > entries) return false;
    Bytes out;
    writeHeaders(out, width, height, bitsPerPixel, entries);
    for (int i = 0; i < entries; ++i) {
        const Rgb8 c = i < static_cast<int>(palette.size()) ? palette[i] : Rgb8{};
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        out.u8(0);
    }
    const int perByte = 8 / bitsPerPixel;
    const int bytesPerRow = rowBytes(width, bitsPerPixel);
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(bytesPerRow, 0);
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the most significant bits.
            const int shift = 8 - bitsPerPixel * (x % perByte + 1);
            row[x / perByte] |= static_cast<std::uint8_t>(indices[y * width + x] << shift);
        }
        out.data.insert(out.data.end(), row.begin(), row.end());
    }
    return save(path, out);
}
