// What a window system must provide to show a frame: one child window inside the host's
// window that shows the frame's pixels and hands mouse and key events to the frame. One
// implementation per window system (platform_x11.cpp, platform_win32.cpp); a frame without a
// parent window has none and lives only in memory.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gui/geometry.h"

class CFrame;

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    // Delivers the events waiting for the window to the frame. Never waits for one. (On Windows
    // the host's message loop delivers them, and this does nothing.)
    virtual void pumpEvents() = 0;
    // Shows this area of the frame's pixels.
    virtual void present(const CRect& area) = 0;
    // The window system's own handle of the window (an X window id, an HWND), for a host that
    // asks which window the editor made.
    virtual void* nativeHandle() const = 0;
    // A file descriptor that becomes readable when events wait for the window, for hosts that
    // watch it and call idle then; -1 where events arrive otherwise (Windows).
    virtual int eventFileDescriptor() const { return -1; }
    // Tells a host that lays out the window from the window's own hints the size to lay out for
    // it, in the host's units (X11: the base size of WM_NORMAL_HINTS, which the X11 embedding of
    // LV2 hosts reads in its toolkit's units). Nothing where no host reads them.
    virtual void hintHostSize(std::int32_t, std::int32_t) {}
};

// False when no window can be made here (no display, for instance); the editor then does not open.
bool platformWindowsAvailable();

// A child window of `parent` of the frame's size at the parent's top left, or null on failure.
std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent);
