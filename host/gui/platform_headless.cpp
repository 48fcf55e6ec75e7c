// The window system of a binary that must not link one: no window can be made, so an editor opens
// only in memory (a null parent window), and the desktop says nothing about its scale.
#include "host/gui/desktop_scale.h"
#include "host/gui/host_units.h"
#include "host/gui/platform_resources.h"
#include "host/gui/platform_window.h"

double desktopScale() { return 0.0; }

int hostPixelsPerUnit(void*) { return 1; }

bool platformWindowsAvailable() { return false; }

std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame&, void*) { return nullptr; }

bool decodePlatformBitmap(std::int32_t, DecodedImage&) { return false; }
