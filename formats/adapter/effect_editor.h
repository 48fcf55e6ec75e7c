// The editor of an effect record, driven as a VST 2 host drives it: the one way every format
// opens, sizes, idles and closes the chorus editor, whether for the chorus itself (EffectAdapter)
// or for an editor-only stand-in (PortMirrorEffect). The effect creates its editor
// (ChorusEditor::create); this only drives it. All calls on the format's main (or UI) thread.
#pragma once

#include <cstdint>

#include "host/vst2/aeffect.h"

class AEffGUIEditor;

class EffectEditor {
public:
    explicit EffectEditor(AEffect* effect) : effect(effect) {}

    // The size the next open gives (the open window's while open), in the host's units.
    bool size(std::int32_t& width, std::int32_t& height);
    // Asks the size first, as VST 2 hosts do (the editor chooses its scale then), and opens the
    // window inside parentWindow. False when no window could be made.
    bool open(void* parentWindow);
    void close();
    void idle();
    // The host's announced scale (1 = 100 %), taken at the next open in the editor's order of
    // precedence; false for a scale that is not above 0 and finite.
    bool setScale(float scale);
    // A descriptor that becomes readable when events wait for the open window, for hosts that
    // watch descriptors and idle the editor then; -1 when there is none.
    int eventFileDescriptor() const;
    // The open window's own system window (an X11 window id or an HWND), null while closed.
    void* window() const;
    // The effect's editor, null when it has none.
    AEffGUIEditor* editor() const;

private:
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    AEffect* effect;
};
