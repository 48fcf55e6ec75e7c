// Base of every plug-in editor: the window's life as the host drives it through the dispatcher.
#pragma once

#include "host/vst2/aeffect.h"

class AudioEffect;

class AEffEditor {
public:
    // Registers itself as the effect's editor, which sets effFlagsHasEditor.
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual bool getRect(ERect** rect) {
        if (rect) *rect = nullptr;
        return false;
    }
    virtual VstInt32 open(void* parentWindow) {
        systemWindow = parentWindow;
        return 0;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode&) { return false; }
    virtual bool onKeyUp(VstKeyCode&) { return false; }
    virtual bool setKnobMode(VstInt32) { return false; }
    // The scale the host draws its own windows at (1 = 100 %); true when the editor uses it.
    virtual bool setContentScaleFactor(float) { return false; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
