// Paints the five bitmaps of the editor window at each of the editor's scales and writes them as
// BMP files into one folder. Everything is computed, nothing is read but the fonts, so the output
// is the same on every run; a test compares it with the committed files in editor/resources.
// Shapes and text are drawn at each scale, not enlarged from scale 1.
//
// Usage: pektchorus-artwork <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "bmp_file.h"
#include "canvas.h"
#include "core/identity.h"
#include "editor/editor_layout.h"
#include "palette.h"

namespace {

// --- Positions the editor relies on (editor/editor_layout.h) -----------------------------------

struct Point {
    int x, y;
};
constexpr Point corner(const CRect& r) { return {r.left, r.top}; }
constexpr Point corner(const CPoint& p) { return {p.h, p.v}; }
constexpr int kKnobSize = layout::kKnobSize;
constexpr int kLedWidth = layout::kLedWidth, kLedHeight = layout::kLedHeight;
constexpr Point kOnLed = corner(layout::kSwitchCorners[0]);
constexpr Point kVoicesLed = corner(layout::kSwitchCorners[1]);
constexpr Point kStereoLed = corner(layout::kSwitchCorners[2]);

// --- Colours ------------------------------------------------------------------------------------

constexpr Colour kPanelGreen = rgb(74, 114, 88);
constexpr Colour kPanelEdgeDark = rgb(42, 68, 52);
constexpr Colour kPanelEdgeLight = rgb(122, 160, 132);
constexpr Colour kBoxFace = rgb(86, 128, 100);
constexpr Colour kBoxHighlight = rgb(138, 178, 148);
constexpr Colour kBoxShadow = rgb(44, 72, 54);
constexpr Colour kLabel = rgb(236, 234, 216);
constexpr Colour kTitle = rgb(244, 240, 222);
// The panel's inset behind the read-outs: the editor fills the read-outs themselves with
// layout::kReadoutFill, so this shade shows only in the inset's margin around them. It has been a
// shade apart from that fill since the first artwork; kept, as the committed bitmaps are.
constexpr Colour kReadoutInset = rgb(177, 231, 236);
constexpr Colour kAboutText = rgb(96, 132, 166);
// The about screen covers the read-outs, on their own fill.
constexpr Colour kAboutBack = rgb(layout::kReadoutFill.red, layout::kReadoutFill.green,
                                  layout::kReadoutFill.blue);
constexpr Colour kKnobRim = rgb(40, 44, 40);
constexpr Colour kSkirtLight = rgb(222, 220, 210);
constexpr Colour kSkirtDark = rgb(168, 166, 156);
constexpr Colour kCapLight = rgb(246, 242, 228);
constexpr Colour kCapDark = rgb(206, 200, 182);
constexpr Colour kTick = rgb(222, 226, 206);
constexpr Colour kHandleLit = rgb(255, 100, 68);
constexpr Colour kHandleLitSheen = rgb(255, 176, 150);
constexpr Colour kHandleDim = rgb(119, 33, 16);
constexpr Colour kTransparent = rgb(255, 255, 255);  // the toolkit skips these pixels
constexpr Colour kLedOff = rgb(74, 34, 28);
constexpr Colour kLedOffRim = rgb(36, 40, 36);
constexpr Colour kLedOn = rgb(232, 40, 26);
constexpr Colour kLedOnCore = rgb(255, 170, 140);
constexpr Colour kLedBeige = rgb(228, 214, 178);

struct Fonts {
    Font regular, bold;
};

double length(double x, double y) { return std::sqrt(x * x + y * y); }

// Signed distance to a rectangle with rounded corners (negative inside).
double roundedBoxDistance(double x, double y, double left, double top, double right, double bottom,
                          double radius) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double qx = std::fabs(x - cx) - ((right - left) / 2 - radius);
    const double qy = std::fabs(y - cy) - ((bottom - top) / 2 - radius);
    return length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

// --- Panel --------------------------------------------------------------------------------------

// A raised box: its face, a lit top and left edge, a shaded bottom and right edge.
void drawGroupBox(Canvas& c, int left, int top, int right, int bottom) {
    const double radius = 4;
    c.paint(left - 1, top - 1, right + 2, bottom + 2, [=](double x, double y) -> std::optional<Colour> {
        const double d = roundedBoxDistance(x, y, left, top, right, bottom, radius);
        if (d > 0) {
            // A soft shadow falling to the lower right.
            const double s = roundedBoxDistance(x - 1, y - 1, left, top, right, bottom, radius);
            if (s < 0) return mix(kPanelGreen, kBoxShadow, 0.45);
            return std::nullopt;
        }
        if (d > -1.25) {
            // Which way the edge faces decides how much light it catches from the upper left.
            const double e = 0.01;
            const double nx = roundedBoxDistance(x + e, y, left, top, right, bottom, radius) - d;
            const double ny = roundedBoxDistance(x, y + e, left, top, right, bottom, radius) - d;
            const double n = length(nx, ny);
            const double light = (-nx * 0.6 - ny * 0.8) / n;  // 1 facing the light, -1 away
            return light >= 0 ? mix(kBoxFace, kBoxHighlight, std::min(1.0, light * 1.25))
                              : mix(kBoxFace, kBoxShadow, std::min(1.0, -light * 1.25));
        }
        return kBoxFace;
    });
}

// A recess one pixel deep around a rectangle: shaded above and left, lit below and right.
void drawInset(Canvas& c, int left, int top, int right, int bottom, Colour inside) {
    c.fillRect(left - 1, top - 1, right + 1, top, kPanelEdgeDark);
    c.fillRect(left - 1, top - 1, left, bottom + 1, kPanelEdgeDark);
    c.fillRect(left, bottom, right + 1, bottom + 1, kPanelEdgeLight);
    c.fillRect(right, top, right + 1, bottom + 1, kPanelEdgeLight);
    c.fillRect(left, top, right, bottom, inside);
}

void drawKnobBody(Canvas& c, Point corner) {
    // The handle's centre orbits at radius 14 around the middle of the 36 x 36 rectangle, so the
    // dot covers radii 12 to 16: the skirt ring lies under it, the cap inside it.
    const double cx = corner.x + kKnobSize / 2.0, cy = corner.y + kKnobSize / 2.0;
    const double rim = 17.6, skirt = 16.6, cap = 10.8, capEdge = 11.6;
    c.paint(corner.x - 2, corner.y - 2, corner.x + kKnobSize + 3, corner.y + kKnobSize + 3,
            [=](double x, double y) -> std::optional<Colour> {
                const double dx = x - cx, dy = y - cy, r = length(dx, dy);
                // Light from the upper left: 0 at the lower right, 1 at the upper left.
                const double lit = 0.5 - (dx * 0.6 + dy * 0.8) / (2 * rim);
                if (r > rim) {
                    if (length(dx - 1.2, dy - 1.6) < rim) return mix(kBoxFace, kBoxShadow, 0.7);
                    return std::nullopt;
                }
                if (r > skirt) return kKnobRim;
                if (r > capEdge) return mix(kSkirtDark, kSkirtLight, lit);
                if (r > cap) return mix(kSkirtDark, kKnobRim, 0.35 + 0.4 * (1 - lit));
                // The cap is slightly domed: brighter towards the light, darker at its rim.
                const double dome = std::clamp(lit + 0.25 * (1 - r / cap) - 0.1, 0.0, 1.0);
                return mix(kCapDark, kCapLight, dome);
            });
    // Short marks at the ends of the travel, 225 degrees (value 0) and -45 degrees (value 1).
    for (double degrees : {225.0, -45.0}) {
        const double a = degrees * std::numbers::pi / 180;
        const double ux = std::cos(a), uy = -std::sin(a);
        c.paint(int(cx + 17 * ux) - 4, int(cy + 17 * uy) - 4, int(cx + 17 * ux) + 5, int(cy + 17 * uy) + 5,
                [=](double x, double y) -> std::optional<Colour> {
                    const double along = (x - cx) * ux + (y - cy) * uy;
                    const double across = (x - cx) * -uy + (y - cy) * ux;
                    if (along > 19.0 && along < 23.0 && std::fabs(across) < 0.75) return kTick;
                    return std::nullopt;
                });
    }
}

void drawLedBezel(Canvas& c, Point led) {
    drawInset(c, led.x, led.y, led.x + kLedWidth, led.y + kLedHeight, kPanelGreen);
}

Canvas paintPanel(const Fonts& fonts, double zoom) {
    Canvas c(layout::kWidth, layout::kHeight, kPanelGreen, zoom);

    // Outer edge of the panel: lit top and left, shaded bottom and right.
    constexpr int width = layout::kWidth, height = layout::kHeight;
    c.fillRect(0, 0, width, 1, kPanelEdgeLight);
    c.fillRect(0, 0, 1, height, kPanelEdgeLight);
    c.fillRect(0, height - 1, width, height, kPanelEdgeDark);
    c.fillRect(width - 1, 0, width, height, kPanelEdgeDark);

    // Title inside the about screen's click area (55, 11 to 150, 60).
    fonts.bold.draw(c, kEffectName, 17, 103.5, 36, Align::centre, kPanelEdgeDark);  // a shadow one pixel down and right
    fonts.bold.draw(c, kEffectName, 17, 102.5, 35, Align::centre, kTitle);
    fonts.regular.draw(c, "stereo chorus", 10, 102.5, 48, Align::centre, kLabel);

    const CRect& readouts = layout::kReadoutPanel;
    drawInset(c, readouts.left, readouts.top, readouts.right, readouts.bottom, kReadoutInset);

    // Switches.
    for (Point led : {kOnLed, kVoicesLed, kStereoLed}) drawLedBezel(c, led);
    const double labelSize = 11;
    fonts.regular.draw(c, "On", labelSize, kOnLed.x + kLedWidth / 2.0, kOnLed.y - 4, Align::centre, kLabel);
    fonts.regular.draw(c, "4 voices", labelSize, kVoicesLed.x - 5, kVoicesLed.y + 9, Align::right, kLabel);
    fonts.regular.draw(c, "Stereo", labelSize, kStereoLed.x - 5, kStereoLed.y + 9, Align::right, kLabel);

    // Knob groups: Mix alone on the left, the voice controls on the right.
    drawGroupBox(c, 12, 98, 78, 174);
    drawGroupBox(c, 84, 98, 315, 174);
    for (int i = 0; i < layout::kKnobCount; ++i) {
        const Point knob = corner(layout::kKnobRects[i]);
        drawKnobBody(c, knob);
        fonts.regular.draw(c, layout::kKnobLabels[i], labelSize, knob.x + kKnobSize / 2.0, 164, Align::centre, kLabel);
    }
    fonts.regular.draw(c, kVendorName, 10, 315, 190, Align::right, kLabel);
    return c;
}

// --- Small bitmaps ------------------------------------------------------------------------------

// The handle dots are hard-edged: white is see-through for the toolkit, and a pixel blended
// towards white would show as a pale fringe. A pixel belongs to a shape when its centre does.
constexpr int kHandleSize = layout::kHandleSize;

// A round dot with one lighter spot up and left of its middle.
Canvas paintHandleLit(double zoom) {
    Canvas c(kHandleSize, kHandleSize, kTransparent, zoom);
    const double middle = kHandleSize / 2.0;
    c.plot([=](double x, double y) -> std::optional<Colour> {
        if (length(x - middle, y - middle) > middle) return std::nullopt;
        if (x >= 1 && x < 2 && y >= 1 && y < 2) return kHandleLitSheen;
        return kHandleLit;
    });
    return c;
}

// A square dot half the handle's size inside a see-through border.
Canvas paintHandleDim(double zoom) {
    Canvas c(kHandleSize, kHandleSize, kTransparent, zoom);
    c.fillRect(1, 1, 3, 3, kHandleDim);
    return c;
}

Canvas paintAbout(const Fonts& fonts, double zoom) {
    Canvas c(layout::kAboutWidth, layout::kAboutHeight, kAboutBack, zoom);
    const double centre = layout::kAboutWidth / 2.0;
    std::string madeBy = "Made by ";
    madeBy += kVendorName;
    // The version as people say it: CMake's project version without its patch number.
    std::string version = "Version ";
    version += std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
    version += ", 2026";
    fonts.bold.draw(c, madeBy, 11, centre, 11, Align::centre, kAboutText, 0.5);
    fonts.bold.draw(c, version, 11, centre, 24, Align::centre, kAboutText, 0.5);
    fonts.bold.draw(c, "Click here to continue", 11, centre, 37, Align::centre, kAboutText, 0.5);
    return c;
}

// Two frames: the unlit LED on the panel's green above, the lit one on beige below.
Canvas paintLedStrip(double zoom) {
    Canvas c(kLedWidth, 2 * kLedHeight, kPanelGreen, zoom);
    c.fillRect(0, kLedHeight, kLedWidth, 2 * kLedHeight, kLedBeige);
    const double cx = kLedWidth / 2.0, radius = 3.6;
    c.paint(0, 0, kLedWidth, kLedHeight, [=](double x, double y) -> std::optional<Colour> {
        const double r = length(x - cx, y - kLedHeight / 2.0);
        if (r > radius + 0.8) return std::nullopt;
        if (r > radius) return kLedOffRim;
        const double sheen = std::max(0.0, 1 - length(x - cx + 1.2, y - kLedHeight / 2.0 + 1.2) / 1.6);
        return mix(kLedOff, rgb(150, 90, 80), sheen * 0.8);
    });
    c.paint(0, kLedHeight, kLedWidth, 2 * kLedHeight, [=](double x, double y) -> std::optional<Colour> {
        const double r = length(x - cx, y - 1.5 * kLedHeight);
        if (r > radius + 0.8) {
            // The light spills onto the beige around it.
            const double glow = std::max(0.0, 1 - (r - radius) / 4.0);
            return mix(kLedBeige, rgb(240, 170, 140), glow * glow * 0.8);
        }
        if (r > radius) return mix(kLedOn, kLedOffRim, 0.5);
        const double core = std::max(0.0, 1 - length(x - cx + 0.6, y - 1.5 * kLedHeight + 0.6) / 2.6);
        return mix(kLedOn, kLedOnCore, core);
    });
    return c;
}

// --- Output -------------------------------------------------------------------------------------

bool hasTransparentPixel(const Canvas& c) {
    for (const Rgb8& p : c.toRgb8())
        if (p == Rgb8{255, 255, 255}) return true;
    return false;
}

Rgb8 exact(Colour c) { return {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)}; }

// The file of a bitmap at a scale: its scale-1 name with the scale's suffix before ".bmp".
std::string fileName(const layout::Bitmap& bitmap, const layout::Scale& scale) {
    std::string name = bitmap.file;
    return name.insert(name.rfind(".bmp"), scale.suffix);
}

bool writeBitmaps(const Fonts& fonts, const layout::Scale& scale, const std::string& folder) {
    const double zoom = scale.factor;
    const Canvas panel = paintPanel(fonts, zoom);
    const Canvas about = paintAbout(fonts, zoom);
    const Canvas leds = paintLedStrip(zoom);
    const Canvas handleLit = paintHandleLit(zoom);
    const Canvas handleDim = paintHandleDim(zoom);
    // White is see-through for the toolkit: only the handle dots may use it.
    if (hasTransparentPixel(panel) || hasTransparentPixel(about) || hasTransparentPixel(leds)) {
        std::fprintf(stderr, "pure white found outside the handle dots (scale %g)\n", zoom);
        return false;
    }

    const IndexedImage panel8 =
        quantise(panel.toRgb8(), {exact(kPanelGreen), exact(kPanelEdgeDark), exact(kPanelEdgeLight), exact(kBoxFace),
                                  exact(kBoxHighlight), exact(kBoxShadow), exact(kLabel), exact(kTitle),
                                  exact(kReadoutInset), exact(kKnobRim), exact(kTick)});
    const IndexedImage about1 = quantise(about.toRgb8(), {exact(kAboutBack), exact(kAboutText)}, 2);

    const auto path = [&](const layout::Bitmap& bitmap) { return folder + "/" + fileName(bitmap, scale); };
    bool ok = writeBmpIndexed(path(layout::kPanelBitmap), panel.width(), panel.height(), 8, panel8.palette,
                              panel8.indices);
    ok = writeBmp24(path(layout::kHandleLitBitmap), handleLit.width(), handleLit.height(), handleLit.toRgb8()) && ok;
    ok = writeBmp24(path(layout::kHandleDimBitmap), handleDim.width(), handleDim.height(), handleDim.toRgb8()) && ok;
    ok = writeBmpIndexed(path(layout::kAboutBitmap), about.width(), about.height(), 1, about1.palette,
                         about1.indices) && ok;
    ok = writeBmp24(path(layout::kLedStripBitmap), leds.width(), leds.height(), leds.toRgb8()) && ok;
    if (!ok) std::fprintf(stderr, "cannot write the bitmaps into %s\n", folder.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string fontFolder = PEKTCHORUS_FONT_DIR;
    const Fonts fonts{Font(fontFolder + "/LiberationSans-Regular.ttf"), Font(fontFolder + "/LiberationSans-Bold.ttf")};
    if (!fonts.regular.loaded() || !fonts.bold.loaded()) {
        std::fprintf(stderr, "cannot read the Liberation Sans fonts in %s\n", fontFolder.c_str());
        return 1;
    }

    for (const layout::Scale& scale : layout::kScales) {
        if (!writeBitmaps(fonts, scale, folder)) return 1;
    }
    return 0;
}
