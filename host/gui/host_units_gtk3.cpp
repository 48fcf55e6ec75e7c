// Asking GTK 3 in the host's own process for the scale of the host's windows. The plug-in does
// not link GTK: it looks only at a GDK library the host has loaded already, and never loads one.
#include <dlfcn.h>

#include <cstdint>

#include "host/gui/host_units.h"

namespace {

// The few GDK 3 and GObject functions used, as the libraries export them.
struct Gdk3 {
    using Pointer = void*;
    Pointer (*displayGetDefault)();
    unsigned long (*x11DisplayType)();
    int (*isInstanceOf)(Pointer instance, unsigned long type);
    Pointer (*lookupX11Window)(Pointer display, unsigned long xid);
    Pointer (*displayDefaultScreen)(Pointer display);
    Pointer (*screenRootWindow)(Pointer screen);
    int (*windowScale)(Pointer window);

    template <typename Function>
    static bool find(void* library, const char* name, Function& function) {
        function = reinterpret_cast<Function>(dlsym(library, name));
        return function != nullptr;
    }
    bool load(void* library) {
        return find(library, "gdk_display_get_default", displayGetDefault) &&
               find(library, "gdk_x11_display_get_type", x11DisplayType) &&
               find(library, "g_type_check_instance_is_a", isInstanceOf) &&
               find(library, "gdk_x11_window_lookup_for_display", lookupX11Window) &&
               find(library, "gdk_display_get_default_screen", displayDefaultScreen) &&
               find(library, "gdk_screen_get_root_window", screenRootWindow) &&
               find(library, "gdk_window_get_scale_factor", windowScale);
    }
};

}  // namespace

int hostPixelsPerUnit(void* parent) {
    // Only a GDK 3 the process has loaded already (RTLD_NOLOAD); its symbols are looked up in it
    // and its dependencies, wherever the host loaded it.
    void* library = dlopen("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return 1;
    int scale = 1;
    Gdk3 gdk{};
    if (gdk.load(library)) {
        // GTK running on X11 in this process (a host on another back end gives no X windows).
        void* display = gdk.displayGetDefault();
        if (display && gdk.isInstanceOf(display, gdk.x11DisplayType())) {
            void* window = nullptr;
            if (parent) {
                // One of GDK's own windows, else a window of another toolkit (a Qt host with the
                // GTK style loaded, say), which takes pixels.
                window = gdk.lookupX11Window(display, static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent)));
            } else if (void* screen = gdk.displayDefaultScreen(display)) {
                window = gdk.screenRootWindow(screen);
            }
            if (window) scale = gdk.windowScale(window);
        }
    }
    dlclose(library);
    return scale > 0 ? scale : 1;
}
