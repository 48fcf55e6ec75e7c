// Reading the scale a desktop or a user asks windows to be drawn at, from the same places GTK
// reads it: GDK_SCALE, the desktop's published settings (XSETTINGS) and the X resources. Each
// reader answers 0 when the text asks for nothing usable, so the caller can fall back to the next
// source.
#pragma once

#include <cstddef>

// A positive finite number such as "2" or "1.5" (surrounding blanks allowed), else 0.
double parseScaleText(const char* text);

// The X resource database as a string (XResourceManagerString): its Xft.dpi line divided by the
// 96 dots per inch of scale 1, else 0.
double scaleFromXResources(const char* resources);

// What a desktop's settings manager publishes about scale (the _XSETTINGS_SETTINGS property of
// the owner of the _XSETTINGS_Sn selection): the whole-number window scaling factor GTK draws its
// windows at (Gdk/WindowScalingFactor) and the dots per inch for text (Xft/DPI, sent in 1024ths),
// each 0 when absent or not a positive number.
struct XSettingsScale {
    int windowScalingFactor = 0;
    double xftDpi = 0.0;
};
// Reads them from the property's bytes; anything malformed ends the reading with what was read
// before it.
XSettingsScale scaleFromXSettings(const unsigned char* data, std::size_t size);

// The desktop's scale from its sources, first that asks wins: the GDK_SCALE text; a window
// scaling factor above 1 (a desktop at 100 % publishes 1 and leaves the text size to Xft/DPI);
// the published Xft/DPI; the X resources' Xft.dpi. 0 when none asks.
double desktopScaleFrom(const char* gdkScale, const XSettingsScale& settings, const char* resources);

// The desktop's scale for windows of this process, read from the display (desktopScaleFrom); 0
// where the window system says nothing (and on Windows, where only the host's announced scale
// counts). May open a display connection: not for the audio thread, and best read once per
// window.
double desktopScale();
