#include "host/vst2/aeff_editor.h"

#include "host/vst2/audio_effect.h"

AEffEditor::AEffEditor(AudioEffect* owner) : effect(owner) {
    if (effect) effect->setEditor(this);
}
