/*
 * Implements clipped drawing into a caller's row-major pixel buffer, where pixel (x, y) sits at y
 * * width + x. Each drawing call first cuts its target down to the clip rectangle through
 * visible(), and setClipRect keeps that rectangle inside the buffer. drawRect is built from four
 * fillRect strips, and drawString measures with the TextRenderer for the current cell height
 * before handing it the buffer and the visible part of the rectangle.
 */
#include "host/gui/draw_context.h"

#include "host/gui/text_renderer.h"

namespace {
constexpr CPixel kWhite = 0xffffff;
}

std::int32_t fontPixelHeight(CFont font) {
    // Indexed by the CFont value, so kNormalFontSmaller (5) gives 10. Any value outside the table
    // falls back to the system font's 12.
    static constexpr std::int32_t heights[kNumStandardFonts] = {12, 18, 14, 12, 11, 10, 9, 13};
    return font >= 0 && font < kNumStandardFonts ? heights[font] : heights[kSystemFont];
}

CDrawContext::CDrawContext(CPixel* buffer, std::int32_t w, std::int32_t h)
    : pixels(buffer), width(w), height(h), clip(0, 0, w, h) {}

// Intersecting with the buffer here lets every later loop index the buffer without further checks.
// A rectangle wholly outside gives an empty clip, so nothing gets drawn.
void CDrawContext::setClipRect(const CRect& rect) { clip = rect.intersection(CRect(0, 0, width, height)); }

void CDrawContext::fillRect(const CRect& rect) {
    const CRect area = visible(rect);
    const CPixel colour = fillColor.packed();
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        for (std::int32_t x = area.left; x < area.right; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = colour;
}

void CDrawContext::drawRect(const CRect& rect) {
    if (rect.isEmpty()) return;
    // The outline reuses fillRect, so fillColor briefly holds the frame colour. The caller's fill
    // colour is restored afterwards.
    const CColor keep = fillColor;
    fillColor = frameColor;
    fillRect({rect.left, rect.top, rect.right, rect.top + 1});
    fillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom});
    fillRect({rect.left, rect.top, rect.left + 1, rect.bottom});
    fillRect({rect.right - 1, rect.top, rect.right, rect.bottom});
    fillColor = keep;
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align, std::int32_t inset) {
    if (!text || !*text) return;
    const TextRenderer& font = TextRenderer::forSize(fontHeight);
    const std::int32_t textWidth = font.width(text);
    std::int32_t x = rect.left + inset;
    // Centring ignores inset: a 100-pixel-wide rect and 40-pixel text put x at left + 30.
    if (align == kCenterText) x = rect.left + (rect.width() - textWidth) / 2;
    else if (align == kRightText) x = rect.right - inset - textWidth;
    // With a rect 20 high, a cell of 14 and an ascent of 11, the baseline lands at top + 3 + 11 =
    // top + 14.
    const std::int32_t baseline = rect.top + (rect.height() - font.cellHeight()) / 2 + font.ascent();
    font.draw({pixels, width, height, visible(rect)}, text, x, baseline, fontColor);
}

void CDrawContext::drawPixels(const CPixel* source, std::int32_t sourceWidth,
                              std::int32_t sourceHeight, const CRect& dest, const CPoint& offset,
                              bool transparent) {
    // The part of the source that exists, placed at dest, then clipped.
    CRect area = dest.intersection(CRect(dest.left - offset.h, dest.top - offset.v,
                                         dest.left - offset.h + sourceWidth,
                                         dest.top - offset.v + sourceHeight));
    area = visible(area);
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        // Source row for buffer row y: with dest.top 10 and offset.v 5, row 10 reads source row 5.
        const CPixel* from = source + static_cast<std::size_t>(y - dest.top + offset.v) * sourceWidth;
        CPixel* to = pixels + static_cast<std::size_t>(y) * width;
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const CPixel p = from[x - dest.left + offset.h];
            // Only an exact 0xffffff pixel counts as see-through; near-white pixels are still
            // copied.
            if (!transparent || p != kWhite) to[x] = p;
        }
    }
}

CPixel CDrawContext::getPixel(std::int32_t x, std::int32_t y) const {
    // Reads outside the buffer answer 0 (black) instead of touching memory.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<std::size_t>(y) * width + x];
}
