// Where everything sits in the editor window, in pixels: the rectangles the editor gives its
// controls, the places the artwork generator paints under them, and the editor's bitmaps by
// resource id and file name. The editor (editor/chorus_editor.cpp), the generator
// (tools/artwork/) and the build (cmake/EditorBitmaps.cmake reads the bitmap lines below) all
// take them from here.
#pragma once

#include <cmath>
#include <cstdint>

#include "host/gui/geometry.h"

namespace layout {

// --- Bitmaps ------------------------------------------------------------------------------------

struct Bitmap {
    std::int32_t id;
    const char* file;  // in editor/resources
};

// The build reads these five lines with a pattern: keep each on one line, in this form.
inline constexpr Bitmap kPanelBitmap{128, "panel.bmp"};
inline constexpr Bitmap kHandleLitBitmap{129, "handle_lit.bmp"};
inline constexpr Bitmap kHandleDimBitmap{130, "handle_dim.bmp"};
inline constexpr Bitmap kAboutBitmap{131, "about.bmp"};
inline constexpr Bitmap kLedStripBitmap{132, "led_strip.bmp"};

inline constexpr Bitmap kBitmaps[] = {kPanelBitmap, kHandleLitBitmap, kHandleDimBitmap, kAboutBitmap,
                                      kLedStripBitmap};

// --- Scales -------------------------------------------------------------------------------------

// The scales the editor is drawn at. Each has its own set of the bitmaps above, painted by the
// generator at that scale: resource id + idOffset, file name with the suffix before ".bmp". The
// build reads these lines with a pattern too: keep each on one line, in this form.
struct Scale {
    double factor;
    std::int32_t idOffset;
    const char* suffix;
};
inline constexpr Scale kScales[] = {
    {1.0, 0, ""},
    {1.5, 100, "@1.5x"},
    {2.0, 200, "@2x"},
};

// A position or length of this layout at scale `factor`, in whole pixels: rounded, halves up.
inline std::int32_t scaled(std::int32_t value, double factor) {
    return static_cast<std::int32_t>(std::floor(value * factor + 0.5));
}
inline CRect scaled(const CRect& r, double factor) {
    return {scaled(r.left, factor), scaled(r.top, factor), scaled(r.right, factor), scaled(r.bottom, factor)};
}
inline CPoint scaled(const CPoint& p, double factor) { return {scaled(p.h, factor), scaled(p.v, factor)}; }

// --- Window -------------------------------------------------------------------------------------

// The panel bitmap's size, which is the window's.
inline constexpr std::int32_t kWidth = 340;
inline constexpr std::int32_t kHeight = 200;

// --- Controls by tag ----------------------------------------------------------------------------

// Tags 0 to 5 are the knobs and 6 to 8 the switches, each with its parameter's index; the about
// screen has a tag of its own.
inline constexpr std::int32_t kKnobCount = 6;
inline constexpr std::int32_t kFirstSwitchTag = 6;
inline constexpr std::int32_t kSwitchCount = 3;
inline constexpr std::int32_t kAboutTag = 10;

// Knob rectangles by tag, 36 x 36; each knob repaints the panel under its own rectangle, so the
// painted knob body sits exactly there. Mix sits one pixel higher than the others.
inline constexpr std::int32_t kKnobSize = 36;
// The handle dot's centre runs this far inside the knob's edge: the toolkit's own inset for the
// 4 x 4 dot at scale 1 (half its width plus 2.5, truncated), scaled with everything else.
inline constexpr std::int32_t kKnobInset = 4;
inline constexpr std::int32_t kHandleSize = 4;
inline constexpr CRect kKnobRects[kKnobCount] = {
    {27, 113, 63, 149},    // Mix
    {94, 114, 130, 150},   // Spread
    {138, 114, 174, 150},  // Delay
    {182, 114, 218, 150},  // Rate1
    {225, 114, 261, 150},  // Rate2
    {269, 114, 305, 150},  // Depth
};
inline constexpr const char* kKnobLabels[kKnobCount] = {"Mix", "Spread", "Delay", "Rate1", "Rate2", "Depth"};

// Read-outs by parameter: two rows of three on the light-blue panel, in the toolkit's 10-pixel
// font at scale 1, the text one pixel in from the left edge.
inline constexpr std::int32_t kReadoutTextHeight = 10;
inline constexpr std::int32_t kReadoutTextInset = 1;
inline constexpr CRect kReadoutRects[kKnobCount] = {
    {173, 27, 211, 44},  // Mix
    {214, 27, 252, 44},  // Spread
    {255, 27, 293, 44},  // Delay
    {173, 45, 211, 62},  // Rate1
    {214, 45, 252, 62},  // Rate2
    {255, 45, 293, 62},  // Depth
};

// LED switches by tag - kFirstSwitchTag (On, 4 voices, Stereo): top-left corners of one frame of
// the LED strip, which holds two frames of this size stacked, unlit above and lit below.
inline constexpr std::int32_t kLedWidth = 12;
inline constexpr std::int32_t kLedHeight = 10;
inline constexpr CPoint kSwitchCorners[kSwitchCount] = {{16, 22}, {70, 70}, {139, 70}};

// The about screen: the title is its click area; its picture covers the read-out panel exactly.
inline constexpr CRect kAboutClickArea{55, 11, 150, 60};
inline constexpr std::int32_t kAboutWidth = 128;
inline constexpr std::int32_t kAboutHeight = 40;
inline constexpr CPoint kAboutCorner{167, 25};
inline constexpr CRect kReadoutPanel{kAboutCorner.h, kAboutCorner.v, kAboutCorner.h + kAboutWidth,
                                     kAboutCorner.v + kAboutHeight};

// The read-outs' fill, which the editor paints behind their text; the about screen, which covers
// them, is painted on the same colour.
inline constexpr CColor kReadoutFill{174, 232, 239, 0};

}  // namespace layout
