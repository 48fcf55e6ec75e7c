#include "formats/lv2/port_mirror_effect.h"

#include "formats/adapter/format_host_callback.h"
#include "host/gui/aeff_gui_editor.h"

PortMirrorEffect::PortMirrorEffect() : AudioEffectX(formatHostCallback, 1, kNumParameters) {
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const float value = parameterInfo(index).defaultValue;
        values[static_cast<std::size_t>(index)].store(
            isContinuousParameter(index) ? value : (switchIsOn(value) ? 1.0f : 0.0f), std::memory_order_relaxed);
    }
}

void PortMirrorEffect::setParameter(VstInt32 index, float value) {
    if (!isValidParameter(index)) return;
    if (!isContinuousParameter(index)) value = switchIsOn(value) ? 1.0f : 0.0f;
    values[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    if (editor) static_cast<AEffGUIEditor*>(editor)->setParameter(index, value);
}

float PortMirrorEffect::getParameter(VstInt32 index) {
    return isValidParameter(index) ? values[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}
