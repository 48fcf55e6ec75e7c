// Which of the editor's scales a window is drawn at.
#pragma once

#include <cstdint>

#include "editor/editor_layout.h"

// The first of the three requests that asks for something (a number above 0, +infinity
// included), rounded to the nearest scale of layout::kScales (a tie goes to the smaller one, and
// anything past the ends, however far, to the end); scale 1 when none asks. In order of precedence: the user's own setting, the
// host's announced scale, the desktop's.
const layout::Scale& chooseScale(double user, double host, double desktop);

// The user's setting: the PEKTCHORUS_UI_SCALE environment variable, or 0 when it is not set or
// not a positive number.
double userScale();

// A window's size in the host's units: pixels divided by the pixels the host makes of each unit
// (host/gui/host_units.h), rounded up so the host's area is never smaller than the window.
struct HostSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const HostSize&) const = default;
};
HostSize inHostUnits(std::int32_t width, std::int32_t height, int pixelsPerUnit);
// The editor's window at `scale`, in the host's units.
HostSize editorSizeInHostUnits(const layout::Scale& scale, int pixelsPerUnit);

// The second look at the host's units, once the window is embedded: the area the host actually
// gave it. An area that is k times the size told, in both directions, measures the host's factor:
// when it is the one assumed, nothing more is checked for this window; when it is another (a
// toolkit scale the plug-in cannot see, or a toolkit that takes pixels after all), the host is
// asked once for the size in units of k. Should the host then make the area of the first factor
// again, it is asked back for the first size, and nothing more is tried. Areas of no whole
// factor (a host's window still being laid out) are passed over.
class HostUnitsCheck {
public:
    // A window of width x height pixels, which the host was told in units of `pixelsPerUnit`.
    void start(std::int32_t width, std::int32_t height, int pixelsPerUnit);
    // The host's area for the window is now width x height pixels: the size to ask the host for,
    // in its units, or an empty size when there is nothing to ask.
    HostSize parentSized(std::int32_t width, std::int32_t height);
    // The host's units as the check knows them now.
    int pixelsPerUnit() const { return assumed; }

private:
    enum class Stage { watching, asked, settled };
    Stage stage = Stage::settled;
    std::int32_t windowWidth = 0, windowHeight = 0;
    int assumed = 1;
    int tried = 1;
};
