// Decodes the BMP files the toolkit ships: uncompressed 1-bit and 8-bit palette images and 24-bit
// images, stored bottom-up or top-down. Anything else, and any truncated or inconsistent file, is
// refused; the reader never looks outside the bytes it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/gui/geometry.h"

struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<CPixel> pixels;  // width * height, top row first
};

// Images larger than this on either side are refused rather than allocated.
inline constexpr std::int32_t kMaxBmpSide = 8192;

// Returns false and leaves `out` empty when the data is not a BMP this reader accepts.
bool decodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out);
// The same for a bitmap without the 14-byte file header, as Windows keeps BITMAP resources.
bool decodeDib(const std::uint8_t* data, std::size_t size, DecodedImage& out);
