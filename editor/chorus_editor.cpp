#include "editor/chorus_editor.h"

ChorusEditor::ChorusEditor(AudioEffect* owner) : AEffGUIEditor(owner) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = 200;
    rect.right = 340;
}

void ChorusEditor::setParameter(VstInt32, float) {}
