// A desktop's scale settings on a test's own X server (tests/support/private_x_server.h), and a
// host run under them in a process of its own: GTK reads its settings once per process, and a
// host that loads GTK keeps it loaded. Include it last: Xlib's macros collide with other headers.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// What a desktop asks windows to be drawn at.
struct DesktopSettings {
    const char* gdkScale = nullptr;   // GDK_SCALE, or null
    int windowScalingFactor = 0;      // published by a settings manager (XSETTINGS), 0: no manager
    int xftDpi = 0;                   // the X resources' Xft.dpi, 0: none
    const char* userScale = nullptr;  // PEKTCHORUS_UI_SCALE, or null
};

// A settings manager as a desktop runs one: owns the screen's XSETTINGS selection and publishes
// the window scaling factor on its window.
class SettingsManager {
public:
    SettingsManager(Display* d, int windowScalingFactor) : display(d) {
        const std::string name = "Gdk/WindowScalingFactor";
        std::vector<unsigned char> bytes{0, 0, 0, 0};  // least significant byte first
        const auto card32 = [&bytes](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        card32(1);  // serial
        card32(1);  // one setting
        bytes.insert(bytes.end(), {0, 0, static_cast<unsigned char>(name.size()), 0});  // integer
        bytes.insert(bytes.end(), name.begin(), name.end());
        while (bytes.size() % 4) bytes.push_back(0);
        card32(0);  // changed at serial 0
        card32(static_cast<std::uint32_t>(windowScalingFactor));

        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
        XChangeProperty(display, window, property, property, 8, PropModeReplace, bytes.data(),
                        static_cast<int>(bytes.size()));
        XSetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False), window, CurrentTime);
        XSync(display, False);
    }
    ~SettingsManager() {
        XDestroyWindow(display, window);  // gives up the selection
        XSync(display, False);
    }
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

private:
    Display* display;
    Window window;
};

// Runs `host` in a child process on `server` with the desktop's settings in place, and answers
// what it returned (a plain record, copied through a pipe), or `failed` when no child reported.
template <typename Outcome, typename Host>
Outcome runUnderDesktop(const std::string& server, const DesktopSettings& desktop, Host host, Outcome failed) {
    static_assert(std::is_trivially_copyable_v<Outcome>);
    Display* display = XOpenDisplay(server.c_str());
    if (!display) return failed;
    const std::string resources = desktop.xftDpi ? "Xft.dpi:\t" + std::to_string(desktop.xftDpi) + "\n" : "";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    std::unique_ptr<SettingsManager> manager;
    if (desktop.windowScalingFactor) manager = std::make_unique<SettingsManager>(display, desktop.windowScalingFactor);
    XSync(display, False);

    Outcome out = failed;
    int pipeEnds[2];
    if (pipe(pipeEnds) == 0) {
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            setenv("DISPLAY", server.c_str(), 1);
            setenv("GDK_BACKEND", "x11", 1);
            unsetenv("GDK_SCALE");
            unsetenv("PEKTCHORUS_UI_SCALE");
            if (desktop.gdkScale) setenv("GDK_SCALE", desktop.gdkScale, 1);
            if (desktop.userScale) setenv("PEKTCHORUS_UI_SCALE", desktop.userScale, 1);
            const Outcome result = host();
            const ssize_t written = write(pipeEnds[1], &result, sizeof result);
            _exit(written == sizeof result ? 0 : 1);
        }
        close(pipeEnds[1]);
        Outcome got;
        if (child > 0 && read(pipeEnds[0], &got, sizeof got) == sizeof got) out = got;
        close(pipeEnds[0]);
        if (child > 0) waitpid(child, nullptr, 0);
    }
    manager.reset();
    XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
    XCloseDisplay(display);
    return out;
}
