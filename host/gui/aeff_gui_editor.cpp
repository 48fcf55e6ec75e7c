#include "host/gui/aeff_gui_editor.h"

std::atomic<VstInt32> AEffGUIEditor::knobMode{0};

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner) {}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out) return false;
    *out = &rect;
    return true;
}

VstInt32 AEffGUIEditor::open(void* parentWindow) {
    AEffEditor::open(parentWindow);
    postUpdate();
    return 1;
}

void AEffGUIEditor::close() { AEffEditor::close(); }

void AEffGUIEditor::idle() { updateRequested.store(false, std::memory_order_relaxed); }

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    knobMode.store(mode, std::memory_order_relaxed);
    return true;
}
