// X11 back end: a child window inside the host's window, on a display connection of our own, so
// nothing we do can disturb the host's connection or wait on it. Events are read only when the
// host gives us time (idle), and never waited for.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/gui/frame.h"
#include "host/gui/platform_resources.h"
#include "host/gui/platform_window.h"
#include "host/gui/x11_error_trap.h"

namespace {

// Where one 8-bit channel goes in a pixel of the visual.
struct Channel {
    int shift;
    int bits;
    unsigned long place(std::uint32_t value) const {
        if (bits >= 8) return static_cast<unsigned long>(value) << (shift + bits - 8);
        return static_cast<unsigned long>(value >> (8 - bits)) << shift;
    }
    static Channel from(unsigned long mask) {
        return {mask ? std::countr_zero(mask) : 0, std::popcount(mask)};
    }
};

std::int32_t modifiersFromState(unsigned int state) {
    std::int32_t buttons = 0;
    if (state & Button1Mask) buttons |= kLButton;
    if (state & Button2Mask) buttons |= kMButton;
    if (state & Button3Mask) buttons |= kRButton;
    if (state & ShiftMask) buttons |= kShift;
    if (state & ControlMask) buttons |= kControl;
    if (state & Mod1Mask) buttons |= kAlt;
    return buttons;
}

std::int32_t buttonBit(unsigned int button) {
    switch (button) {
        case Button1: return kLButton;
        case Button2: return kMButton;
        case Button3: return kRButton;
        default: return 0;  // wheel steps and extra buttons
    }
}

class X11Window final : public PlatformWindow {
public:
    X11Window(CFrame& owner, Display* d) : frame(owner), display(d) {}

    ~X11Window() override {
        {
            ErrorTrap trap(display);
            if (image) XDestroyImage(image);  // frees the pixel copy too
            if (gc) XFreeGC(display, gc);
            if (window && !windowGone) XDestroyWindow(display, window);
        }
        XCloseDisplay(display);
    }

    bool create(Window parentWindow) {
        parent = parentWindow;
        ErrorTrap trap(display);
        XWindowAttributes parentAttributes{};
        if (!XGetWindowAttributes(display, parent, &parentAttributes) || trap.failed()) return false;
        Visual* visual = parentAttributes.visual;
        if (!visual || visual->c_class != TrueColor) return false;
        red = Channel::from(visual->red_mask);
        green = Channel::from(visual->green_mask);
        blue = Channel::from(visual->blue_mask);
        // A 32-bit visual (a composited host) reads the bits outside the colours as opacity.
        if (parentAttributes.depth == 32)
            opaque = 0xffffffffUL & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
        // The size of the area the host gives us, now and whenever it changes, for the frame.
        XSelectInput(display, parent, StructureNotifyMask);
        parentSize = {parentAttributes.width, parentAttributes.height};
        parentSizeNews = true;

        XSetWindowAttributes attributes{};
        attributes.background_pixmap = None;  // our pixels cover every pixel; no flash of colour
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | KeyPressMask | KeyReleaseMask |
                                StructureNotifyMask;
        const int width = frame.getWidth();
        const int height = frame.getHeight();
        window = XCreateWindow(display, parent, 0, 0, width, height, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
        if (trap.failed() || !window) {
            window = 0;
            return false;
        }
        gc = XCreateGC(display, window, 0, nullptr);
        auto* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(width) * height, 4));
        if (!data) return false;
        image = XCreateImage(display, visual, parentAttributes.depth, ZPixmap, 0, data, width,
                             height, 32, 0);
        if (!image) {
            std::free(data);
            return false;
        }
        directCopy = opaque == 0 && image->bits_per_pixel == 32 && visual->red_mask == 0xff0000 &&
                     visual->green_mask == 0xff00 && visual->blue_mask == 0xff &&
                     image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
        XMapWindow(display, window);
        return !trap.failed();
    }

    int eventFileDescriptor() const override { return ConnectionNumber(display); }

    void pumpEvents() override {
        ErrorTrap trap(display);
        CRect exposed;
        while (!windowGone && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case Expose:
                    exposed = exposed.united({event.xexpose.x, event.xexpose.y,
                                              event.xexpose.x + event.xexpose.width,
                                              event.xexpose.y + event.xexpose.height});
                    break;
                case ButtonPress:
                    if (const std::int32_t bit = buttonBit(event.xbutton.button)) {
                        frame.onMouseDown({event.xbutton.x, event.xbutton.y},
                                          bit | modifiersFromState(event.xbutton.state));
                    }
                    break;
                case MotionNotify: {
                    // Only the latest position of a burst matters.
                    while (XCheckTypedWindowEvent(display, window, MotionNotify, &event)) {}
                    frame.onMouseMoved({event.xmotion.x, event.xmotion.y},
                                       modifiersFromState(event.xmotion.state));
                    break;
                }
                case ButtonRelease:
                    if (buttonBit(event.xbutton.button) == kLButton)
                        frame.onMouseUp({event.xbutton.x, event.xbutton.y},
                                        modifiersFromState(event.xbutton.state) & ~kLButton);
                    break;
                case KeyPress:
                case KeyRelease: {
                    // Keys reach us while the pointer is over the window. Only the arrows are
                    // ours; every other key goes on to the host's window, so its shortcuts
                    // keep working.
                    VstKeyCode key{0, 0, 0};
                    switch (XLookupKeysym(&event.xkey, 0)) {
                        case XK_Left: key.virt = VKEY_LEFT; break;
                        case XK_Right: key.virt = VKEY_RIGHT; break;
                        case XK_Up: key.virt = VKEY_UP; break;
                        case XK_Down: key.virt = VKEY_DOWN; break;
                        default: break;
                    }
                    if (event.xkey.state & ShiftMask) key.modifier |= MODIFIER_SHIFT;
                    if (event.xkey.state & ControlMask) key.modifier |= MODIFIER_CONTROL;
                    if (event.xkey.state & Mod1Mask) key.modifier |= MODIFIER_ALTERNATE;
                    const bool used = key.virt != 0 && (event.type == KeyRelease || frame.onKeyDown(key));
                    if (!used) {
                        event.xkey.window = parent;
                        XSendEvent(display, parent, True,
                                   event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
                    }
                    break;
                }
                case ConfigureNotify:
                    if (event.xconfigure.window == parent) {
                        parentSize = {event.xconfigure.width, event.xconfigure.height};
                        parentSizeNews = true;
                    } else if (event.xconfigure.window == window &&
                               (event.xconfigure.width != frame.getWidth() ||
                                event.xconfigure.height != frame.getHeight())) {
                        // A host that sizes our window to its layout, in units of its own (the
                        // X11 embedding of GTK hosts), would crop or stretch the picture: the
                        // window keeps the frame's size; the host's area is negotiated apart.
                        XResizeWindow(display, window, frame.getWidth(), frame.getHeight());
                        XFlush(display);
                    }
                    break;
                case DestroyNotify:
                    // The host destroyed its window, and ours with it.
                    if (event.xdestroywindow.window == window) windowGone = true;
                    break;
                default:
                    break;
            }
        }
        if (!exposed.isEmpty()) {
            frame.flush();
            present(exposed);
        }
        if (parentSizeNews && !windowGone) {
            parentSizeNews = false;
            frame.onParentSized(parentSize.h, parentSize.v);
        }
    }

    void hintHostSize(std::int32_t width, std::int32_t height) override {
        if (windowGone || width <= 0 || height <= 0) return;
        ErrorTrap trap(display);
        XSizeHints hints{};
        hints.flags = PBaseSize;
        hints.base_width = width;
        hints.base_height = height;
        XSetWMNormalHints(display, window, &hints);
        XFlush(display);
    }

    void* nativeHandle() const override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    void present(const CRect& requested) override {
        if (windowGone || !image) return;
        const CRect area = requested.intersection(frame.getViewSize());
        if (area.isEmpty()) return;
        const CPixel* pixels = frame.getPixels();
        const std::int32_t width = frame.getWidth();
        for (std::int32_t y = area.top; y < area.bottom; ++y) {
            const CPixel* row = pixels + static_cast<std::size_t>(y) * width;
            if (directCopy) {
                std::memcpy(image->data + static_cast<std::size_t>(y) * image->bytes_per_line +
                                4 * static_cast<std::size_t>(area.left),
                            row + area.left, 4 * static_cast<std::size_t>(area.width()));
                continue;
            }
            for (std::int32_t x = area.left; x < area.right; ++x) {
                const CPixel p = row[x];
                XPutPixel(image, x, y,
                          opaque | red.place((p >> 16) & 0xff) | green.place((p >> 8) & 0xff) |
                              blue.place(p & 0xff));
            }
        }
        ErrorTrap trap(display);
        XPutImage(display, window, gc, image, area.left, area.top, area.left, area.top,
                  static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
    }

private:
    CFrame& frame;
    Display* display;
    Window parent = 0;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    Channel red{}, green{}, blue{};
    unsigned long opaque = 0;
    bool directCopy = false;
    bool windowGone = false;
    CPoint parentSize;  // width, height
    bool parentSizeNews = false;
};

}  // namespace

bool platformWindowsAvailable() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto window = std::make_unique<X11Window>(frame, display);
    if (!window->create(static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent))))
        return nullptr;
    return window;
}

// Bitmaps are compiled in as resource tables here; the library file holds none of its own.
bool decodePlatformBitmap(std::int32_t, DecodedImage&) { return false; }
