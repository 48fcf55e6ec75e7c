// For builds without a window system back end: every frame lives in memory only.
#include "host/gui/platform_window.h"

bool platformWindowsAvailable() { return false; }

std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame&, void*) { return nullptr; }
