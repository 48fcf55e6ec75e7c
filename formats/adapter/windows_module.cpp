// A format's library on Windows: its module handle, kept for the toolkit's bitmaps and window
// class.
#include <windows.h>

#include "host/gui/module_handle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) setModuleHandle(instance);
    return TRUE;
}
