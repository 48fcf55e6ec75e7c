// Uncompressed Windows bitmap files as the editor's resources use them: bottom-up rows, a
// BITMAPINFOHEADER, and a colour table for the palette formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

// Pixels are rows top to bottom, one entry per pixel.
bool writeBmp24(const std::string& path, int width, int height, const std::vector<Rgb8>& pixels);
// Palette formats: indices into the colour table, 8 or 1 bits per pixel. The table is written
// with every entry the format allows (256 or 2), unused ones black.
bool writeBmpIndexed(const std::string& path, int width, int height, int bitsPerPixel,
                     const std::vector<Rgb8>& palette, const std::vector<std::uint8_t>& indices);
