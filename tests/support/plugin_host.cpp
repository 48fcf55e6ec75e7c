#include "tests/support/plugin_host.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

VstIntPtr TestHost::handle(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt) {
    {
        std::lock_guard lock(mutex);
        recorded.push_back({opcode, index, value, opt});
    }
    switch (opcode) {
        case audioMasterVersion: return versionAnswer;
        case audioMasterGetSampleRate: return sampleRateAnswer;
        case audioMasterGetBlockSize: return blockSizeAnswer;
        default: return 0;
    }
}

std::vector<HostCall> TestHost::calls() const {
    std::lock_guard lock(mutex);
    return recorded;
}

std::vector<HostCall> TestHost::callsWith(VstInt32 opcode) const {
    std::vector<HostCall> matching;
    for (const HostCall& call : calls()) {
        if (call.opcode == opcode) matching.push_back(call);
    }
    return matching;
}

void TestHost::clearCalls() {
    std::lock_guard lock(mutex);
    recorded.clear();
}

std::string PluginLibrary::path() {
    const char* overridden = std::getenv("PEKTCHORUS_PLUGIN");
    return overridden ? overridden : PEKTCHORUS_PLUGIN_PATH;
}

namespace {

// Opened once per test process and kept open, as a host keeps a library while it scans.
const Vst2Library& library() {
    static const auto opened = [] {
        try {
            return std::make_unique<Vst2Library>(PluginLibrary::path());
        } catch (const PluginLoadError& error) {
            throw std::runtime_error(std::string("cannot load plug-in: ") + error.what());
        }
    }();
    return *opened;
}

}  // namespace

PluginEntry PluginLibrary::entry(const char* symbol) {
    return library().entry(symbol);
}

PluginInstance::PluginInstance(TestHost* host, const char* entrySymbol)
    : hostPtr(host ? host : &ownHost) {
    PluginEntry entry = PluginLibrary::entry(entrySymbol);
    if (!entry) throw std::runtime_error("entry point not exported");
    effectRecord = createInstance(entry, *hostPtr);
}

PluginInstance::~PluginInstance() { close(); }

void PluginInstance::close() {
    if (effectRecord) effectRecord->dispatcher(effectRecord, effClose, 0, 0, nullptr, 0.0f);
    effectRecord = nullptr;
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
    return effectRecord->dispatcher(effectRecord, opcode, index, value, ptr, opt);
}

void PluginInstance::setParameter(VstInt32 index, float value) {
    effectRecord->setParameter(effectRecord, index, value);
}

float PluginInstance::getParameter(VstInt32 index) {
    return effectRecord->getParameter(effectRecord, index);
}

VstInt32 PluginInstance::parameter(const std::string& name) {
    for (VstInt32 index = 0; index < effectRecord->numParams; ++index)
        if (text(effGetParamName, index) == name) return index;
    ADD_FAILURE() << "the plug-in has no parameter named " << name;
    return -1;
}

std::string PluginInstance::text(VstInt32 opcode, VstInt32 index) {
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    return buffer;
}

void PluginInstance::processReplacing(const std::vector<float>& inLeft,
                                      const std::vector<float>& inRight,
                                      std::vector<float>& outLeft, std::vector<float>& outRight) {
    outLeft.resize(inLeft.size());
    outRight.resize(inRight.size());
    float* in[2] = {const_cast<float*>(inLeft.data()), const_cast<float*>(inRight.data())};
    float* out[2] = {outLeft.data(), outRight.data()};
    effectRecord->processReplacing(effectRecord, in, out, static_cast<VstInt32>(inLeft.size()));
}

void PluginInstance::start(float sampleRate, VstInt32 blockSize) {
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
}
