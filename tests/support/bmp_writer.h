// Writes small BMP files in memory for tests: 24-bit, 8-bit palette and 1-bit, either row order.
#pragma once

#include <cstdint>
#include <vector>

namespace testbmp {

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// `pixels` are 0x00RRGGBB, top row first. For 8 and 1 bits the palette is given and `pixels`
// hold indices.
inline std::vector<std::uint8_t> encode(int width, int height, int bits,
                                        const std::vector<std::uint32_t>& pixels,
                                        const std::vector<std::uint32_t>& palette = {},
                                        bool topDown = false) {
    const std::uint32_t rowBytes = ((bits * width + 31) / 32) * 4;
    const std::uint32_t paletteBytes = 4 * static_cast<std::uint32_t>(palette.size());
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + rowBytes * height);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(topDown ? -height : height));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bits));
    put32(out, 0);
    put32(out, rowBytes * height);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, static_cast<std::uint32_t>(palette.size()));
    put32(out, 0);
    for (std::uint32_t c : palette) {
        out.push_back(c & 0xff);
        out.push_back((c >> 8) & 0xff);
        out.push_back((c >> 16) & 0xff);
        out.push_back(0);
    }
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        std::vector<std::uint8_t> line(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            if (bits == 24) {
                line[3 * x] = p & 0xff;
                line[3 * x + 1] = (p >> 8) & 0xff;
                line[3 * x + 2] = (p >> 16) & 0xff;
            } else if (bits == 8) {
                line[x] = static_cast<std::uint8_t>(p);
            } else {
                if (p) line[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

}  // namespace testbmp
