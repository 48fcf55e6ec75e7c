// Drawing into the frame's pixel buffer. Every operation is clipped to the clip rectangle and to
// the buffer, so no control can write outside the area it was asked to repaint.
#pragma once

#include <cstdint>

#include "host/gui/geometry.h"

enum CHoriTxtAlign : std::int32_t { kLeftText = 0, kCenterText, kRightText };

enum CFont : std::int32_t {
    kSystemFont = 0,
    kNormalFontVeryBig,
    kNormalFontBig,
    kNormalFont,
    kNormalFontSmall,
    kNormalFontSmaller,  // 10 pixels
    kNormalFontVerySmall,
    kSymbolFont,
    kNumStandardFonts
};

// Cell height in pixels of each standard font.
std::int32_t fontPixelHeight(CFont font);

class CDrawContext {
public:
    CDrawContext(CPixel* pixels, std::int32_t width, std::int32_t height);


    void setClipRect(const CRect& clip);

    void setFillColor(CColor colour) { fillColor = colour; }
    void setFrameColor(CColor colour) { frameColor = colour; }
    void setFontColor(CColor colour) { fontColor = colour; }
    // A standard font at its own height, or the face at any cell height in pixels.
    void setFont(CFont font) { fontHeight = fontPixelHeight(font); }
    void setFontHeight(std::int32_t pixels) { fontHeight = pixels; }

    void fillRect(const CRect& rect);
    // A one-pixel outline along the rectangle's own edge pixels.
    void drawRect(const CRect& rect);
    // One line, vertically centred in `rect`, `inset` pixels in from the aligned side.
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText,
                    std::int32_t inset = 1);

    // Copies `source` (width x height, rows top first) from `offset` into `dest`; with
    // `transparent`, pure white source pixels are skipped.
    void drawPixels(const CPixel* source, std::int32_t sourceWidth, std::int32_t sourceHeight,
                    const CRect& dest, const CPoint& offset, bool transparent);

    CPixel getPixel(std::int32_t x, std::int32_t y) const;

private:
    CRect visible(const CRect& rect) const { return rect.intersection(clip); }

    CPixel* pixels;
    std::int32_t width;
    std::int32_t height;
    CRect clip;
    CColor fillColor{255, 255, 255, 0};
    CColor frameColor{0, 0, 0, 0};
    CColor fontColor{0, 0, 0, 0};
    std::int32_t fontHeight = fontPixelHeight(kSystemFont);
};
