// A host's window made with GTK 3, as a GTK host gives one to a plug-in: a widget with its own X
// window, sized in GTK's units. GTK 3 is loaded at run time (the libgtk-3-0 package): the test
// needs no GTK headers, only the few functions below.
#pragma once

#include <dlfcn.h>

class Gtk3 {
public:
    using Widget = void;
    using GdkWindow = void;

    // Loads GTK 3 into the process for everyone (as a host linked with it has it) and opens the
    // display DISPLAY names; false when either fails.
    bool start() {
        library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (!library) return false;
        return find("gtk_init_check", initCheck) && find("gtk_window_new", windowNew) &&
               find("gtk_drawing_area_new", drawingAreaNew) &&
               find("gtk_fixed_new", fixedNew) && find("gtk_fixed_put", fixedPut) && find("gtk_container_add", containerAdd) &&
               find("gtk_widget_set_size_request", setSizeRequest) && find("gtk_widget_show_all", showAll) &&
               find("gtk_widget_realize", realize) && find("gtk_widget_get_window", widgetWindow) &&
               find("gdk_x11_window_get_xid", xid) && find("gdk_window_get_scale_factor", windowScale) &&
               find("gtk_events_pending", eventsPending) && find("gtk_main_iteration_do", mainIteration) &&
               initCheck(nullptr, nullptr) != 0;
    }

    // A top-level window holding one drawing area at its top left, which keeps the size asked
    // for it (the window may be larger); the area's X window made, as a host does before it
    // opens a plug-in's editor in it.
    Widget* makeArea() {
        Widget* window = windowNew(0);  // GTK_WINDOW_TOPLEVEL
        Widget* fixed = fixedNew();
        Widget* area = drawingAreaNew();
        containerAdd(window, fixed);
        fixedPut(fixed, area, 0, 0);
        realize(window);
        realize(area);
        top = window;
        return area;
    }
    unsigned long xWindowOf(Widget* widget) { return xid(widgetWindow(widget)); }
    int scaleOf(Widget* widget) { return windowScale(widgetWindow(widget)); }
    // Asks for the area's size in GTK's units and shows the window.
    void sizeAndShow(Widget* area, int width, int height) {
        setSizeRequest(area, width, height);
        showAll(top);
    }
    void runPending() {
        while (eventsPending()) mainIteration(0);
    }

private:
    template <typename Function>
    bool find(const char* name, Function& function) {
        function = reinterpret_cast<Function>(dlsym(library, name));
        return function != nullptr;
    }

    void* library = nullptr;
    Widget* top = nullptr;
    int (*initCheck)(int*, char***) = nullptr;
    Widget* (*windowNew)(int) = nullptr;
    Widget* (*drawingAreaNew)() = nullptr;
    Widget* (*fixedNew)() = nullptr;
    void (*fixedPut)(Widget*, Widget*, int, int) = nullptr;
    void (*containerAdd)(Widget*, Widget*) = nullptr;
    void (*setSizeRequest)(Widget*, int, int) = nullptr;
    void (*showAll)(Widget*) = nullptr;
    void (*realize)(Widget*) = nullptr;
    GdkWindow* (*widgetWindow)(Widget*) = nullptr;
    unsigned long (*xid)(GdkWindow*) = nullptr;
    int (*windowScale)(GdkWindow*) = nullptr;
    int (*eventsPending)() = nullptr;
    int (*mainIteration)(int) = nullptr;
};
