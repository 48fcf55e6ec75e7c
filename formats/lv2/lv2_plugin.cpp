// The LV2 plug-in: lv2_descriptor and the instance behind it, which hands its ports to the effect
// through the format adapter. It asks the host for no feature; its editor is the separate UI
// binary (lv2_ui.cpp), so this one links no window system.
#include <lv2/core/lv2.h>

#include <cstdint>
#include <memory>
#include <new>

#include "formats/adapter/effect_adapter.h"
#include "formats/adapter/float_bits.h"
#include "formats/lv2/lv2_ports.h"

namespace {

struct ChorusInstance {
    std::unique_ptr<EffectAdapter> adapter;
    const float* inputs[2] = {};
    float* outputs[2] = {};
    const float* controls[kNumParameters] = {};
    // The bits of each control port's value at the last run, so that only a port that moved is
    // converted (the conversion searches, and most blocks change nothing).
    std::uint32_t seen[kNumParameters] = {};
    bool seenAny[kNumParameters] = {};
};

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) {
    // new (nothrow) and an adapter that answers null: no exception reaches the host.
    auto* instance = new (std::nothrow) ChorusInstance;
    if (!instance) return nullptr;
    try {
        instance->adapter = EffectAdapter::create(sampleRate, nullptr);
    } catch (...) {
    }
    if (!instance->adapter) {
        delete instance;
        return nullptr;
    }
    return instance;
}

void connectPort(LV2_Handle handle, std::uint32_t port, void* data) {
    auto* instance = static_cast<ChorusInstance*>(handle);
    switch (port) {
        case lv2::kInputLeft:
        case lv2::kInputRight: instance->inputs[port - lv2::kInputLeft] = static_cast<const float*>(data); break;
        case lv2::kOutputLeft:
        case lv2::kOutputRight: instance->outputs[port - lv2::kOutputLeft] = static_cast<float*>(data); break;
        default:
            if (const std::int32_t parameter = lv2::parameterOfPort(port); parameter >= 0)
                instance->controls[parameter] = static_cast<const float*>(data);
            break;
    }
}

void activate(LV2_Handle handle) { static_cast<ChorusInstance*>(handle)->adapter->activate(); }

void run(LV2_Handle handle, std::uint32_t frames) {
    auto* instance = static_cast<ChorusInstance*>(handle);
    for (std::int32_t parameter = 0; parameter < kNumParameters; ++parameter) {
        const float* port = instance->controls[parameter];
        if (!port) continue;
        const auto bits = floatBits(*port);
        if (instance->seenAny[parameter] && instance->seen[parameter] == bits) continue;
        instance->seen[parameter] = bits;
        instance->seenAny[parameter] = true;
        instance->adapter->setParameter(parameter, lv2::normalisedFromPort(parameter, *port));
    }
    if (!instance->inputs[0] || !instance->inputs[1] || !instance->outputs[0] || !instance->outputs[1]) return;
    instance->adapter->process(instance->inputs, instance->outputs, frames);
}

void deactivate(LV2_Handle handle) { static_cast<ChorusInstance*>(handle)->adapter->deactivate(); }

void cleanup(LV2_Handle handle) { delete static_cast<ChorusInstance*>(handle); }

const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {
    lv2::kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
