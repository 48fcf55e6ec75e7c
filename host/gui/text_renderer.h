// Text in the toolkit's single face: Liberation Sans, which has Arial's metrics, compiled into the
// library so every machine draws the same pixels without any installed font.
#pragma once

#include <cstdint>
#include <vector>

#include "host/gui/geometry.h"

struct TextTarget {
    CPixel* pixels;
    std::int32_t width;   // pixels per row
    std::int32_t height;
    CRect clip;           // already inside the buffer
};

class TextRenderer {
public:
    // Size is the cell height in pixels (ascent + descent), as a Windows font height is.
    static const TextRenderer& forSize(std::int32_t pixelHeight);

    std::int32_t ascent() const { return ascentPixels; }
    std::int32_t cellHeight() const { return cell; }
    // Advance of the whole line, in whole pixels.
    std::int32_t width(const char* text) const;
    // Draws one line with its baseline at `baseline`, blending coverage into the pixels.
    void draw(const TextTarget& target, const char* text, std::int32_t x, std::int32_t baseline,
              CColor colour) const;

private:
    struct Glyph {
        std::int16_t left = 0, top = 0;  // offset of the coverage box from pen and baseline
        std::int16_t width = 0, height = 0;
        std::uint32_t offset = 0;  // into coverage
        std::uint32_t sharpness = 0;  // how much of the coverage is near full or empty
    };
    static constexpr int kFirst = 32;
    static constexpr int kLast = 126;
    static constexpr int kGlyphs = kLast - kFirst + 1;
    static constexpr int kPhases = 4;  // horizontal sub-pixel positions kept per glyph

    explicit TextRenderer(std::int32_t pixelHeight);
    static int indexFor(char c);

    bool fontLoaded = false;
    std::int32_t ascentPixels = 0;
    std::int32_t cell = 0;
    Glyph glyphs[kPhases][kGlyphs]{};
    float advances[kGlyphs]{};  // exact, in pixels
    std::vector<std::uint8_t> coverage;
};
