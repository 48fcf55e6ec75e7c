// The effect an editor-only binary (the LV2 UI) shows its editor for: no audio, only the parameter
// values the host last sent, kept as the chorus keeps them (switches as 0 or 1), and every change
// handed to the editor. It makes its editor as the chorus does (ChorusEditor::create); the
// editor's gestures reach the host through formatHostCallback, its window is driven through
// EffectEditor.
#pragma once

#include <array>
#include <atomic>

#include "dsp/parameter_table.h"
#include "host/vst2/audio_effect_x.h"

class PortMirrorEffect final : public AudioEffectX {
public:
    PortMirrorEffect();

    // False when the editor could not be made (out of memory): it must not be opened.
    bool isReady() const;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

private:
    std::array<std::atomic<float>, kNumParameters> values{};
};
