// The desktop's scale as an X11 desktop publishes it: the settings manager's XSETTINGS property
// and the resource database, read on a display connection of our own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "host/gui/desktop_scale.h"
#include "host/gui/x11_error_trap.h"

namespace {

// The settings the manager of the display's default screen publishes; none when no manager runs.
XSettingsScale readXSettings(Display* display) {
    char selectionName[32];
    std::snprintf(selectionName, sizeof selectionName, "_XSETTINGS_S%d", DefaultScreen(display));
    const Atom selection = XInternAtom(display, selectionName, False);
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    // The manager may quit between the two requests: its window is then gone, which the trap
    // takes.
    ErrorTrap trap(display);
    const Window manager = XGetSelectionOwner(display, selection);
    if (manager == 0) return {};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XSettingsScale settings;
    // The whole property (its length is given in 32-bit units): a desktop publishes a few
    // kilobytes.
    if (XGetWindowProperty(display, manager, property, 0, 1 << 16, False, property, &type, &format, &count,
                           &remaining, &data) == Success &&
        type == property && format == 8)
        settings = scaleFromXSettings(data, count);
    if (data) XFree(data);
    if (trap.failed()) return {};
    return settings;
}

}  // namespace

double desktopScale() {
    const char* gdkScale = std::getenv("GDK_SCALE");
    if (parseScaleText(gdkScale) > 0.0) return parseScaleText(gdkScale);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0.0;
    const double scale = desktopScaleFrom(nullptr, readXSettings(display), XResourceManagerString(display));
    XCloseDisplay(display);
    return scale;
}
