#include "formats/adapter/port_mirror_effect.h"

#include "editor/chorus_editor.h"
#include "formats/adapter/format_host_callback.h"

PortMirrorEffect::PortMirrorEffect() : AudioEffectX(formatHostCallback, 1, kNumParameters) {
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const float value = parameterInfo(index).defaultValue;
        values[static_cast<std::size_t>(index)].store(
            isContinuousParameter(index) ? value : switchValueOf(value), std::memory_order_relaxed);
    }
    ChorusEditor::create(this);
}

bool PortMirrorEffect::isReady() const {
    return editor && static_cast<ChorusEditor*>(editor)->hasPanel();
}

void PortMirrorEffect::setParameter(VstInt32 index, float value) {
    if (!isValidParameter(index)) return;
    if (!isContinuousParameter(index)) value = switchValueOf(value);
    values[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    if (editor) static_cast<AEffGUIEditor*>(editor)->setParameter(index, value);
}

float PortMirrorEffect::getParameter(VstInt32 index) {
    return isValidParameter(index) ? values[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}
