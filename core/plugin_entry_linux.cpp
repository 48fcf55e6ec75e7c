// The library's exports on Linux: "main", which the effect record has always been asked from, and
// "VSTPluginMain", which current Linux hosts look up first.
#include "core/create_instance.h"

#define PEKT_EXPORT extern "C" __attribute__((visibility("default")))

// A C++ function may not be called main unless it returns int; the assembler label gives the
// exported symbol that name instead.
PEKT_EXPORT AEffect* pluginMainEntry(audioMasterCallback audioMaster) __asm__("main");

PEKT_EXPORT AEffect* pluginMainEntry(audioMasterCallback audioMaster) {
    return createEffectInstance(audioMaster);
}

PEKT_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    return createEffectInstance(audioMaster);
}
