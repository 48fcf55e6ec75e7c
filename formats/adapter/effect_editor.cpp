#include "formats/adapter/effect_editor.h"

#include "host/gui/aeff_gui_editor.h"
#include "host/gui/frame.h"

VstIntPtr EffectEditor::dispatch(VstInt32 opcode, VstIntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
}

bool EffectEditor::size(std::int32_t& width, std::int32_t& height) {
    ERect* rect = nullptr;
    if (!dispatch(effEditGetRect, 0, &rect) || !rect) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
}

bool EffectEditor::open(void* parentWindow) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    size(width, height);
    return dispatch(effEditOpen, 0, parentWindow) != 0;
}

void EffectEditor::close() { dispatch(effEditClose); }

void EffectEditor::idle() { dispatch(effEditIdle); }

bool EffectEditor::setScale(float scale) {
    return effect->dispatcher(effect, effVendorSpecific, kVendorIndexPreS, kVendorValueAeCs, nullptr, scale) != 0;
}

AEffGUIEditor* EffectEditor::editor() const {
    auto* owner = static_cast<AudioEffect*>(effect->object);
    return owner ? static_cast<AEffGUIEditor*>(owner->getEditor()) : nullptr;
}

int EffectEditor::eventFileDescriptor() const {
    AEffGUIEditor* gui = editor();
    return gui ? gui->getEventFileDescriptor() : -1;
}

void* EffectEditor::window() const {
    AEffGUIEditor* gui = editor();
    CFrame* frame = gui ? gui->getFrame() : nullptr;
    return frame ? frame->getSystemWindow() : nullptr;
}
