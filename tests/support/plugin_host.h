// A minimal VST 2 host for tests: loads the built plug-in with dlopen, creates instances through
// its exported entry point and records what the plug-in asks of the host.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/chorus_effect.h"
#include "host/vst2/aeffect.h"
#include "tools/vst2_loader.h"

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

// What the host answers and what it has been asked. Safe to use from several threads.
class TestHost : public HostCallbacks {
public:
    VstIntPtr versionAnswer = 2400;
    VstIntPtr sampleRateAnswer = 0;
    VstIntPtr blockSizeAnswer = 0;

    VstIntPtr handle(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt) override {
        return handle(opcode, index, value, opt);
    }
    std::vector<HostCall> calls() const;
    std::vector<HostCall> callsWith(VstInt32 opcode) const;
    void clearCalls();

private:
    mutable std::mutex mutex;
    std::vector<HostCall> recorded;
};

// The loaded library, opened once per test process.
struct PluginLibrary {
    static PluginEntry entry(const char* symbol = "main");
    static std::string path();
};

// Creates the instance through the plug-in's entry point; closes it with effClose.
class PluginInstance {
public:
    explicit PluginInstance(TestHost* host = nullptr, const char* entrySymbol = "main");
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* effect() const { return effectRecord; }
    TestHost& host() { return *hostPtr; }
    explicit operator bool() const { return effectRecord != nullptr; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    void setParameter(VstInt32 index, float value);
    float getParameter(VstInt32 index);
    // A parameter's index found as a host finds it, by the name the plug-in gives it
    // (effGetParamName); a name it does not have fails the test and answers -1.
    VstInt32 parameter(const std::string& name);
    void setParameter(const std::string& name, float value) { setParameter(parameter(name), value); }
    float getParameter(const std::string& name) { return getParameter(parameter(name)); }
    std::string text(VstInt32 opcode, VstInt32 index = 0);  // name, label, display, strings

    // Runs processReplacing on separate left/right vectors (resized to the inputs).
    void processReplacing(const std::vector<float>& inLeft, const std::vector<float>& inRight,
                          std::vector<float>& outLeft, std::vector<float>& outRight);
    // The usual host start: sample rate, block size, switch on.
    void start(float sampleRate = 44100.0f, VstInt32 blockSize = 512);

    // Read-only view of the instance's state, through inline accessors only.
    const ChorusEffect& state() const { return *static_cast<const ChorusEffect*>(effectRecord->object); }

    // Closes now (as effClose does); the destructor then does nothing.
    void close();

private:
    TestHost ownHost;
    TestHost* hostPtr;
    AEffect* effectRecord = nullptr;
};
