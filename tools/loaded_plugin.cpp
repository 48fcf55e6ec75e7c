#include "tools/loaded_plugin.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/tool_error.h"

VstIntPtr RenderHost::answer(VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return static_cast<VstIntPtr>(sampleRate);
        case audioMasterGetBlockSize: return blockSize;
        default: return 0;
    }
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::load(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        throw ToolError("cannot load plug-in '" + path + "': " + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) throw ToolError("cannot load plug-in '" + path + "': not a file");

    std::unique_ptr<Vst2Library> library;
    try {
        library = std::make_unique<Vst2Library>(path);
    } catch (const PluginLoadError& error) {
        throw ToolError("cannot load plug-in '" + path + "': " + error.what());
    }
    const PluginEntry entry = library->hostEntry();
    if (!entry) {
        throw ToolError("cannot load plug-in '" + path + "': no VSTPluginMain or main entry point");
    }
    auto plugin = std::unique_ptr<LoadedPlugin>(
        new LoadedPlugin(std::move(library), std::filesystem::absolute(path).string()));
    AEffect* record = createInstance(entry, *plugin->host);
    if (!record) {
        throw ToolError("cannot load plug-in '" + path + "': its entry point made no instance");
    }
    if (record->magic != kEffectMagic || !record->dispatcher) {
        // Not an effect record: nothing in it can be trusted, not even to close it.
        throw ToolError("cannot load plug-in '" + path + "': not a VST 2 effect");
    }
    plugin->record = record;
    plugin->dispatch(effOpen);
    return plugin;
}

LoadedPlugin::LoadedPlugin(std::unique_ptr<Vst2Library> library, std::string path)
    : library(std::move(library)), host(std::make_unique<RenderHost>()),
      libraryPath(std::move(path)) {}

LoadedPlugin::~LoadedPlugin() {
    if (!record) return;  // refused before it was opened
    switchOff();
    dispatch(effClose);
}

VstIntPtr LoadedPlugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) {
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

std::string LoadedPlugin::text(VstInt32 opcode, VstInt32 index) {
    // Far above every documented size, so a plug-in that writes past its limit still stays
    // inside our buffer.
    std::vector<char> buffer(512, '\0');
    dispatch(opcode, index, 0, buffer.data(), 0.0f);
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size() - 1));
}

void LoadedPlugin::prepare(float sampleRate, VstInt32 blockSize) {
    host->sampleRate = sampleRate;
    host->blockSize = blockSize;
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize, nullptr, 0.0f);
}

void LoadedPlugin::switchOn() {
    if (running) return;
    dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    running = true;
}

void LoadedPlugin::switchOff() {
    if (!running) return;
    dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    running = false;
}
