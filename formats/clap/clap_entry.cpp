// The library's one export, clap_entry, and its plug-in factory offering the chorus.
#include <cstring>

#include "formats/clap/chorus_clap_plugin.h"

namespace {

const clap::PluginFactory kFactory{
    [](const clap::PluginFactory*) -> std::uint32_t { return 1; },
    [](const clap::PluginFactory*, std::uint32_t index) -> const clap::PluginDescriptor* {
        return index == 0 ? &ChorusClapPlugin::descriptor() : nullptr;
    },
    [](const clap::PluginFactory*, const clap::Host* host, const char* id) -> const clap::Plugin* {
        if (!id || std::strcmp(id, ChorusClapPlugin::descriptor().id) != 0) return nullptr;
        return ChorusClapPlugin::create(host);
    },
};

}  // namespace

#ifdef _WIN32
#define PEKT_CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define PEKT_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PEKT_CLAP_EXPORT const clap::PluginEntry clap_entry{
    clap::kVersion,
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* {
        return id && std::strcmp(id, clap::kPluginFactoryId) == 0 ? &kFactory : nullptr;
    },
};
