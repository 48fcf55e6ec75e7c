// A VST 2 plug-in loaded the way a host loads it: dlopen, the entry point called with a host
// callback, then everything through the effect record's dispatcher and process functions.
#pragma once

#include <memory>
#include <string>

#include "host/vst2/aeffect.h"
#include "tools/vst2_loader.h"

// What this host answers while the instance lives: its version, sample rate and block size.
class RenderHost : public HostCallbacks {
public:
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 512;
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) override;
};

class LoadedPlugin {
public:
    // Throws ToolError when the library cannot be opened or makes no usable instance.
    static std::unique_ptr<LoadedPlugin> load(const std::string& path);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    AEffect* effect() const { return record; }
    // The absolute path of the file loaded.
    const std::string& path() const { return libraryPath; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    // A text query into a generous zeroed buffer, read back only up to its size.
    std::string text(VstInt32 opcode, VstInt32 index = 0);

    // A host's order: sample rate and block size, then (after any program and parameter
    // changes) switch on, process, switch off.
    void prepare(float sampleRate, VstInt32 blockSize);
    void switchOn();
    void switchOff();

private:
    LoadedPlugin(std::unique_ptr<Vst2Library> library, std::string path);

    std::unique_ptr<Vst2Library> library;
    std::unique_ptr<RenderHost> host;  // at a fixed address, which the plug-in keeps
    AEffect* record = nullptr;
    std::string libraryPath;
    bool running = false;
};

