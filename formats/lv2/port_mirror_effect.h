// The effect the LV2 UI shows its editor for: no audio, only the parameter values the host last
// sent for the ports, kept as the chorus keeps them (switches as on or off), and every change
// handed to the editor. The editor's gestures reach the host through formatHostCallback.
#pragma once

#include <array>
#include <atomic>

#include "dsp/parameter_table.h"
#include "host/vst2/audio_effect_x.h"

class PortMirrorEffect final : public AudioEffectX {
public:
    PortMirrorEffect();

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

private:
    std::array<std::atomic<float>, kNumParameters> values{};
};
