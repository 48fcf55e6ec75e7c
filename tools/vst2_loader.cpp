#include "tools/vst2_loader.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

// The host of the instance whose entry point is running on this thread.
thread_local HostCallbacks* constructingHost = nullptr;

constexpr VstIntPtr kHostVstVersion = 2400;

}  // namespace

Vst2Library::Vst2Library(const std::string& path) {
    const std::string absolute = std::filesystem::absolute(path).string();
    handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw PluginLoadError(reason ? reason : "unknown reason");
    }
}

Vst2Library::~Vst2Library() {
    dlclose(handle);
}

PluginEntry Vst2Library::entry(const char* symbol) const {
    return reinterpret_cast<PluginEntry>(dlsym(handle, symbol));
}

PluginEntry Vst2Library::hostEntry() const {
    PluginEntry found = entry("VSTPluginMain");
    return found ? found : entry("main");
}

AEffect* createInstance(PluginEntry entry, HostCallbacks& host) {
    constructingHost = &host;
    AEffect* effect = entry(hostCallback);
    constructingHost = nullptr;
    if (effect && effect->magic == kEffectMagic) effect->user = &host;
    return effect;
}

VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                       void* ptr, float opt) {
    HostCallbacks* host =
        effect && effect->user ? static_cast<HostCallbacks*>(effect->user) : constructingHost;
    if (host) return host->answer(opcode, index, value, ptr, opt);
    return opcode == audioMasterVersion ? kHostVstVersion : 0;
}
