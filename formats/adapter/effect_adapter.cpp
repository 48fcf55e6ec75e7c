#include "formats/adapter/effect_adapter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/chorus_effect.h"
#include "core/create_instance.h"
#include "core/parameter_display.h"
#include "core/sample_rate_range.h"
#include "formats/adapter/float_bits.h"
#include "formats/adapter/format_host_callback.h"
#include "formats/adapter/parameter_text_input.h"
#include "host/vst2/text_copy.h"

std::unique_ptr<EffectAdapter> EffectAdapter::create(double sampleRate, EffectHost* host) {
    if (!isAcceptedSampleRate(sampleRate)) return nullptr;
    AEffect* effect = createEffectInstance(formatHostCallback);
    if (!effect) return nullptr;
    std::unique_ptr<EffectAdapter> adapter(new (std::nothrow) EffectAdapter(effect, host));
    if (!adapter) {
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        return nullptr;
    }
    // The order of a VST 2 host's start.
    adapter->dispatch(effOpen);
    if (!adapter->setSampleRate(sampleRate)) return nullptr;
    return adapter;
}

EffectAdapter::EffectAdapter(AEffect* record, EffectHost* formatHost)
    : effect(record), host(formatHost), editor(record) {
    recordEffectValues();
    attachEffectHost(effect, this);
}

void EffectAdapter::recordEffectValues() {
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const float value = effect->getParameter(effect, index);
        lastSent[static_cast<std::size_t>(index)].store(floatBits(value),
                                                        std::memory_order_relaxed);
    }
}

bool EffectAdapter::setSampleRate(double sampleRate) {
    if (!isAcceptedSampleRate(sampleRate)) return false;
    const auto rate = static_cast<float>(sampleRate);
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    return static_cast<const ChorusEffect*>(AudioEffect::fromAeffect(effect))->getRingSampleRate() == rate;
}

void EffectAdapter::selectProgram(std::int32_t program) {
    if (program < 0 || program >= effect->numPrograms) return;
    dispatch(effSetProgram, 0, program);
    recordEffectValues();
}

std::int32_t EffectAdapter::program() const { return static_cast<std::int32_t>(dispatch(effGetProgram)); }

EffectAdapter::~EffectAdapter() {
    closeEditor();
    deactivate();
    attachEffectHost(effect, nullptr);
    dispatch(effClose);
}

VstIntPtr EffectAdapter::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) const {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void EffectAdapter::activate() {
    if (active) return;
    dispatch(effMainsChanged, 0, 1);
    active = true;
}

void EffectAdapter::deactivate() {
    if (!active) return;
    dispatch(effMainsChanged, 0, 0);
    active = false;
}

void EffectAdapter::setParameter(std::int32_t index, float normalised) {
    if (!isValidParameter(index)) return;
    const std::uint32_t bits = floatBits(normalised);
    if (lastSent[static_cast<std::size_t>(index)].exchange(bits, std::memory_order_relaxed) == bits) return;
    effect->setParameter(effect, index, normalised);
}

bool EffectAdapter::setHostValue(std::int32_t index, double value) {
    if (!isValidParameter(index)) return false;
    if (std::isnan(value)) {
        if (isContinuousParameter(index)) return false;
        value = 0.0;
    }
    setParameter(index, static_cast<float>(std::clamp(value, 0.0, 1.0)));
    return true;
}

float EffectAdapter::parameter(std::int32_t index) const {
    if (!isValidParameter(index)) return 0.0f;
    return floatFromBits(lastSent[static_cast<std::size_t>(index)].load(std::memory_order_relaxed));
}

float EffectAdapter::value(std::int32_t index) const {
    return isValidParameter(index) ? effect->getParameter(effect, index) : 0.0f;
}

std::uint32_t EffectAdapter::flags(std::int32_t index) {
    if (!isValidParameter(index)) return 0;
    std::uint32_t flags = kParameterAutomatable;
    const ParameterKind kind = parameterInfo(index).kind;
    if (kind != ParameterKind::kContinuous) flags |= kParameterStepped;
    if (kind == ParameterKind::kBypass) flags |= kParameterBypass;
    return flags;
}

const char* EffectAdapter::name(std::int32_t index) {
    return isValidParameter(index) ? parameterInfo(index).name : "";
}

const char* EffectAdapter::label(std::int32_t index) {
    return isValidParameter(index) ? parameterInfo(index).label : "";
}

float EffectAdapter::defaultValue(std::int32_t index) {
    return isValidParameter(index) ? parameterInfo(index).defaultValue : 0.0f;
}

void EffectAdapter::displayText(std::int32_t index, float normalised, char* text, std::size_t capacity) {
    if (!text || capacity == 0) return;
    char shown[kParameterTextCapacity] = "";
    parameterDisplayText(index, normalised, shown);
    copyText(text, shown, capacity);
}

std::optional<float> EffectAdapter::valueFromText(std::int32_t index, const char* text) {
    return parameterValueFromText(index, text);
}

SavedState EffectAdapter::state() const {
    SavedState state;
    state.program = program();
    for (std::int32_t index = 0; index < kNumParameters; ++index)
        state.values[static_cast<std::size_t>(index)] = value(index);
    return state;
}

void EffectAdapter::applyState(const SavedState& state) {
    selectProgram(state.program);
    for (std::int32_t index = 0; index < kNumParameters; ++index)
        setParameter(index, state.values[static_cast<std::size_t>(index)]);
}

std::array<std::uint8_t, kSavedStateSize> EffectAdapter::stateBytes() const { return encodeSavedState(state()); }

bool EffectAdapter::loadStateBytes(std::span<const std::uint8_t> bytes) {
    const std::optional<SavedState> decoded = decodeSavedState(bytes);
    if (!decoded) return false;
    applyState(*decoded);
    return true;
}

void EffectAdapter::process(const float* const* inputs, float* const* outputs, std::uint32_t frames) {
    if (frames == 0) {
        // A block of no frames still counts for the effect (it takes a VST 2 host's
        // processReplacing of 0 frames as a block), so every format forwards it. It reads and
        // writes no sample: where a format has no buffers for it, any address will do.
        float unused[2] = {};
        float* none[2] = {unused, unused + 1};
        effect->processReplacing(effect, none, none, 0);
        return;
    }
    // The effect's interface takes mutable pointers; it never writes to its inputs.
    float* in[2] = {const_cast<float*>(inputs[0]), const_cast<float*>(inputs[1])};
    float* out[2] = {outputs[0], outputs[1]};
    // A block longer than the interface's signed count goes in pieces.
    constexpr std::uint32_t kLargestPiece = 1u << 30;
    while (frames > 0) {
        const std::uint32_t piece = frames < kLargestPiece ? frames : kLargestPiece;
        effect->processReplacing(effect, in, out, static_cast<VstInt32>(piece));
        frames -= piece;
        for (float*& channel : in) channel += piece;
        for (float*& channel : out) channel += piece;
    }
}

void EffectAdapter::automate(std::int32_t index, float normalised) {
    // The effect has the value already; a host that echoes it back must not send it again.
    if (isValidParameter(index))
        lastSent[static_cast<std::size_t>(index)].store(floatBits(normalised),
                                                        std::memory_order_relaxed);
    if (host) host->automate(index, normalised);
}

void EffectAdapter::beginEdit(std::int32_t index) {
    if (host) host->beginEdit(index);
}

void EffectAdapter::endEdit(std::int32_t index) {
    if (host) host->endEdit(index);
}

bool EffectAdapter::sizeWindow(std::int32_t width, std::int32_t height) {
    return host && host->sizeWindow(width, height);
}
