#include "editor/chorus_editor.h"

#include "chorusResources.h"  // generated: the bitmaps of resources/ by id

ChorusEditor::ChorusEditor(AudioEffect* owner) : AEffGUIEditor(owner) {
    registerResourceTable(chorusResources);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = 200;
    rect.right = 340;
}

void ChorusEditor::setParameter(VstInt32, float) {}
