// Reduces a true-colour picture to an 8-bit palette. The flat colours the artwork is built from
// are kept exactly; the rest of the table (anti-aliased edges, shading) comes from a median cut,
// so the same picture always gives the same table.
#pragma once

#include <cstdint>
#include <vector>

#include "bmp_file.h"

struct IndexedImage {
    std::vector<Rgb8> palette;
    std::vector<std::uint8_t> indices;
};

IndexedImage quantise(const std::vector<Rgb8>& pixels, const std::vector<Rgb8>& exactColours,
                      std::size_t paletteSize = 256);
