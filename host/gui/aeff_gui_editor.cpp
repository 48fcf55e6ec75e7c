#include "host/gui/aeff_gui_editor.h"

#include <cmath>
#include <iterator>

#include "host/gui/frame.h"
#include "host/gui/knob.h"
#include "host/gui/platform_window.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner) {}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out) return false;
    *out = &rect;
    return true;
}

VstInt32 AEffGUIEditor::open(void* parentWindow) {
    if (parentWindow && !platformWindowsAvailable()) return 0;
    AEffEditor::open(parentWindow);
    postUpdate();
    return 1;
}

void AEffGUIEditor::close() {
    while (openEditCount > 0) endEdit(openEdits[openEditCount - 1]);
    AEffEditor::close();
}

void AEffGUIEditor::idle() {
    if (inIdle) return;  // a listener's call back into idle must not pump events again
    inIdle = true;
    if (updateRequested.exchange(false, std::memory_order_relaxed)) update();
    if (frame) frame->idle();
    inIdle = false;
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key) { return frame && frame->onKeyDown(key); }

bool AEffGUIEditor::onKeyUp(VstKeyCode&) { return false; }

bool AEffGUIEditor::setContentScaleFactor(float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) return false;
    hostScale.store(factor, std::memory_order_relaxed);
    return true;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    CKnob::setKnobMode(mode);
    return true;
}

void AEffGUIEditor::beginEdit(VstInt32 index) {
    if (openEditCount < static_cast<int>(std::size(openEdits))) openEdits[openEditCount++] = index;
    if (effect) getEffectX()->beginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index) {
    // The latest open gesture of this index is over.
    for (int i = openEditCount - 1; i >= 0; --i) {
        if (openEdits[i] != index) continue;
        for (int j = i; j + 1 < openEditCount; ++j) openEdits[j] = openEdits[j + 1];
        --openEditCount;
        break;
    }
    if (effect) getEffectX()->endEdit(index);
}

int AEffGUIEditor::getEventFileDescriptor() const { return frame ? frame->eventFileDescriptor() : -1; }
