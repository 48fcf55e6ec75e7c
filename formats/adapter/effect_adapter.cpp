#include "formats/adapter/effect_adapter.h"

#include <new>

#include "core/create_instance.h"
#include "core/sample_rate_range.h"
#include "formats/adapter/float_bits.h"
#include "formats/adapter/format_host_callback.h"
#include "host/gui/aeff_gui_editor.h"

std::unique_ptr<EffectAdapter> EffectAdapter::create(double sampleRate, EffectHost* host) {
    if (!(sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate)) return nullptr;
    AEffect* effect = createEffectInstance(formatHostCallback);
    if (!effect) return nullptr;
    std::unique_ptr<EffectAdapter> adapter(new (std::nothrow) EffectAdapter(effect, host));
    if (!adapter) {
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        return nullptr;
    }
    // The order of a VST 2 host's start.
    adapter->dispatch(effOpen);
    adapter->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    return adapter;
}

EffectAdapter::EffectAdapter(AEffect* record, EffectHost* formatHost) : effect(record), host(formatHost) {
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

void EffectAdapter::selectProgram(std::int32_t program) {
    if (program < 0 || program >= effect->numPrograms) return;
    dispatch(effSetProgram, 0, program);
    recordEffectValues();
}

EffectAdapter::~EffectAdapter() {
    closeEditor();
    deactivate();
    attachEffectHost(effect, nullptr);
    dispatch(effClose);
}

VstIntPtr EffectAdapter::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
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

float EffectAdapter::parameter(std::int32_t index) const {
    if (!isValidParameter(index)) return 0.0f;
    return floatFromBits(lastSent[static_cast<std::size_t>(index)].load(std::memory_order_relaxed));
}

void EffectAdapter::process(const float* const* inputs, float* const* outputs, std::uint32_t frames) {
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

bool EffectAdapter::editorSize(std::int32_t& width, std::int32_t& height) {
    ERect* rect = nullptr;
    if (!dispatch(effEditGetRect, 0, 0, &rect) || !rect) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
}

bool EffectAdapter::openEditor(void* parentWindow) { return dispatch(effEditOpen, 0, 0, parentWindow) != 0; }

void EffectAdapter::closeEditor() { dispatch(effEditClose); }

void EffectAdapter::idleEditor() { dispatch(effEditIdle); }

bool EffectAdapter::setEditorScale(float scale) {
    return dispatch(effVendorSpecific, kVendorIndexPreS, kVendorValueAeCs, nullptr, scale) != 0;
}

int EffectAdapter::editorEventFileDescriptor() const {
    auto* owner = static_cast<AudioEffect*>(effect->object);
    auto* editor = owner ? static_cast<AEffGUIEditor*>(owner->getEditor()) : nullptr;
    return editor ? editor->getEventFileDescriptor() : -1;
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
