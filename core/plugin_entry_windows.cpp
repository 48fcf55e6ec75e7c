// The library's entry points on Windows: DllMain keeps the module handle for the toolkit, and
// "main" (named in exports.def, the only export) makes the effect instance.
#include <windows.h>

#include "core/create_instance.h"
#include "host/gui/module_handle.h"

// A C++ function may not be called main; exports.def publishes this one under that name.
extern "C" AEffect* pluginMainEntry(audioMasterCallback audioMaster) {
    return createEffectInstance(audioMaster);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) setModuleHandle(instance);
    return TRUE;
}
