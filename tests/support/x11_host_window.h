// The host's side of an X11 editor test: its own display connection and a top-level window the
// editor opens inside, with ways to read the child's pixels and send it mouse and key events.
// Include it last: Xlib's macros (None, Bool, Status) collide with names in other headers.
#pragma once

#include <cstdint>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

class HostWindow {
public:
    using Pixel = std::uint32_t;  // 0x00RRGGBB: Xvfb's 24-bit TrueColor

    explicit HostWindow(unsigned int width = 400, unsigned int height = 300) {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                     0x000000);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow() {
        if (!display) return;
        if (window) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // What a host passes to effEditOpen.
    void* parent() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    std::vector<Window> children() const {
        XSync(display, False);
        Window root = 0, parentWindow = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        if (XQueryTree(display, window, &root, &parentWindow, &list, &count)) {
            out.assign(list, list + count);
            if (list) XFree(list);
        }
        return out;
    }

    Pixel pixel(Window child, int x, int y) const {
        XImage* image = XGetImage(display, child, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xdeadbeef;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<Pixel>(p & 0xffffff);
    }

    // The child window's pixels as the server has them, row by row from the top.
    std::vector<Pixel> screenshot(Window child, int width, int height) const {
        std::vector<Pixel> out;
        XImage* image = XGetImage(display, child, 0, 0, static_cast<unsigned int>(width),
                                  static_cast<unsigned int>(height), AllPlanes, ZPixmap);
        if (!image) return out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) out.push_back(static_cast<Pixel>(XGetPixel(image, x, y) & 0xffffff));
        }
        XDestroyImage(image);
        return out;
    }

    void sendButton(Window child, int type, int x, int y, unsigned int state) const {
        XEvent event{};
        pointerEvent(event.xbutton, type, child, x, y, state);
        event.xbutton.button = Button1;
        send(child, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, event);
    }

    void sendMotion(Window child, int x, int y, unsigned int state) const {
        XEvent event{};
        pointerEvent(event.xmotion, MotionNotify, child, x, y, state);
        send(child, PointerMotionMask, event);
    }

    void click(Window child, int x, int y) const {
        sendButton(child, ButtonPress, x, y, 0);
        sendButton(child, ButtonRelease, x, y, Button1Mask);
    }

    void sendKey(Window child, KeySym sym) const {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = child;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.keycode = XKeysymToKeycode(display, sym);
        event.xkey.same_screen = True;
        XSendEvent(display, child, True, KeyPressMask, &event);
        XSync(display, False);
    }

    Display* display = nullptr;
    Window window = 0;

private:
    // The fields a button and a motion event share.
    template <typename PointerEvent>
    void pointerEvent(PointerEvent& event, int type, Window child, int x, int y, unsigned int state) const {
        event.type = type;
        event.display = display;
        event.window = child;
        event.root = DefaultRootWindow(display);
        event.x = x;
        event.y = y;
        event.state = state;
        event.same_screen = True;
    }
    void send(Window child, long mask, XEvent& event) const {
        XSendEvent(display, child, True, mask, &event);
        XSync(display, False);
    }
};
