// A VST 2 plug-in loaded the way a host loads it: the library opened with dlopen, its entry
// point called with a host callback, and every call the plug-in makes to its host answered by
// the host object of its own instance. The render tool and the tests' host both load through
// this.
#pragma once

#include <stdexcept>
#include <string>

#include "host/vst2/aeffect.h"

using PluginEntry = AEffect* (*)(audioMasterCallback);

// What a host answers. One per instance; it must outlive the instance.
class HostCallbacks {
public:
    virtual ~HostCallbacks() = default;
    virtual VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) = 0;
};

// Thrown with the reason a library cannot be loaded (dlopen's own words).
class PluginLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Vst2Library {
public:
    // Opens the file named (dlopen searches the library path for a name without a slash; a host
    // loads the file it was given). Throws PluginLoadError.
    explicit Vst2Library(const std::string& path);
    ~Vst2Library();
    Vst2Library(const Vst2Library&) = delete;
    Vst2Library& operator=(const Vst2Library&) = delete;

    // The exported function of that name, or nullptr.
    PluginEntry entry(const char* symbol) const;
    // VSTPluginMain, else the older main, as hosts look for them; nullptr when neither is there.
    PluginEntry hostEntry() const;

private:
    void* handle;
};

// Calls the entry point with the shared host callback. A plug-in already asks its host
// questions inside the entry point, before the host could tie anything to the record, so the
// host is known to the callback during the call, and through the record's user field after it.
// Returns the record the entry point made, or nullptr.
AEffect* createInstance(PluginEntry entry, HostCallbacks& host);

// The host callback given to every plug-in; an instance no host claims gets a host's version
// and nothing else.
VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                       void* ptr, float opt);
