// The editor's window: a software pixel buffer of its size, the views drawn into it in the order
// they were added, and (given a parent window) a platform window that shows the buffer. Without a
// parent the frame is drawn in memory only: tests and tools use that to render and to send
// synthetic mouse and key events.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/gui/control.h"
#include "host/gui/draw_context.h"
#include "host/gui/frame_listener.h"
#include "host/gui/geometry.h"

class CBitmap;
class PlatformWindow;

class CFrame {
public:
    // `parentWindow` is the host's window (an X window id on Linux, an HWND on Windows), or null
    // for a frame that is drawn in memory only. `listener` (may be null) hears of gestures and of
    // the host window's size.
    CFrame(const CRect& size, void* parentWindow, CFrameListener* listener);
    // Destroys the window first, then deletes every view and drops the background.
    virtual ~CFrame();

    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // Takes a reference on the bitmap (and drops the one on the previous background).
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    // Takes ownership. Later views draw on top and get mouse presses and keys first.
    bool addView(CControl* view);
    std::int32_t getNbViews() const { return static_cast<std::int32_t>(views.size()); }
    // Inline, so tests that load the plug-in can walk the views.
    CControl* getView(std::int32_t index) const {
        return index >= 0 && index < getNbViews() ? views[static_cast<std::size_t>(index)] : nullptr;
    }
    // Only one modal view at a time: false if another one holds it.
    bool setModalView(CControl* view);
    CControl* getModalView() const { return modalView; }

    // A control's gesture, passed on to the listener.
    void beginEdit(std::int32_t tag);
    void endEdit(std::int32_t tag);

    // Repaints the whole frame at the next flush.
    void redraw() { invalidate(size); }
    void invalidate(const CRect& area) { pending = pending.united(area.intersection(size)); }
    // Draws every dirty view and the invalidated area now, and shows the result.
    void flush();
    // Pumps the window's events, then flushes. Called from the editor's idle.
    void idle();

    // --- input, from the platform window or from tests (virtual so a test that loads the
    // plug-in with dlopen can call them through the object it gets) --------------------------
    virtual void onMouseDown(CPoint where, std::int32_t buttons);
    virtual void onMouseMoved(CPoint where, std::int32_t buttons);
    virtual void onMouseUp(CPoint where, std::int32_t buttons);
    // Offers the key to the views, last added first; true when one used it. Draws nothing.
    virtual bool onKeyDown(VstKeyCode& key);
    // The host's window holding the frame is width x height pixels (at the first idle after the
    // window is made, and after each change).
    void onParentSized(std::int32_t width, std::int32_t height);

    // --- the pixels, rows top first, 0x00RRGGBB ------------------------------------------------
    const CRect& getViewSize() const { return size; }
    std::int32_t getWidth() const { return size.width(); }
    std::int32_t getHeight() const { return size.height(); }
    const CPixel* getPixels() const { return pixels.data(); }
    CPixel getPixel(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < getWidth() && y < getHeight()
                   ? pixels[static_cast<std::size_t>(y) * getWidth() + x] : 0;
    }
    // True when the frame shows itself in a platform window.
    bool hasWindow() const { return window != nullptr; }
    // That window's handle in the window system (an X window id, an HWND); null without one.
    void* getSystemWindow() const;
    // The platform window's event descriptor (PlatformWindow::eventFileDescriptor), or -1.
    int eventFileDescriptor() const;
    // PlatformWindow::hintHostSize, for a window that has a platform window.
    void hintHostSize(std::int32_t width, std::int32_t height);

private:
    CDrawContext makeContext() { return CDrawContext(pixels.data(), getWidth(), getHeight()); }
    void paint(const CRect& area);

    CRect size;
    CFrameListener* listener;
    CBitmap* background = nullptr;
    std::vector<CControl*> views;
    CControl* modalView = nullptr;
    CControl* mouseTarget = nullptr;  // the view that took the press of the current drag
    std::vector<CPixel> pixels;
    CRect pending;
    bool flushing = false;
    std::unique_ptr<PlatformWindow> window;
};
