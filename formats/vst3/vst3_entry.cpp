// The module's exports: GetPluginFactory, and the load and unload calls of the platform
// (ModuleEntry and ModuleExit on Linux, InitDll and ExitDll on Windows), which have nothing to do.
#include "formats/vst3/vst3_factory.h"

#ifdef _WIN32
#define PEKT_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define PEKT_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PEKT_VST3_EXPORT vst3::IPluginFactory* PEKT_VST3_API GetPluginFactory() { return &chorusVst3Factory(); }

#ifdef _WIN32
PEKT_VST3_EXPORT bool InitDll() { return true; }
PEKT_VST3_EXPORT bool ExitDll() { return true; }
#else
PEKT_VST3_EXPORT bool ModuleEntry(void*) { return true; }
PEKT_VST3_EXPORT bool ModuleExit() { return true; }
#endif
