// Base of a toolkit editor: a fixed rectangle, one frame while the window is open, redraw on idle.
#pragma once

#include <atomic>

#include "host/vst2/aeff_editor.h"
#include "host/vst2/audio_effect_x.h"

class CFrame;

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // Keeps the parent window and requests an update; the derived editor builds the frame.
    VstInt32 open(void* parentWindow) override;
    void close() override;
    void idle() override;

    // Called by the effect after every parameter change; must not draw.
    virtual void setParameter(VstInt32, float) {}
    virtual void update() {}
    void postUpdate() { updateRequested.store(true, std::memory_order_relaxed); }

    // One knob mode for every knob of the process.
    bool setKnobMode(VstInt32 mode) override;
    static VstInt32 getKnobMode() { return knobMode.load(std::memory_order_relaxed); }

    AudioEffectX* getEffectX() const { return static_cast<AudioEffectX*>(effect); }
    CFrame* getFrame() const { return frame; }

protected:
    ERect rect{};
    CFrame* frame = nullptr;
    std::atomic<bool> updateRequested{false};

private:
    static std::atomic<VstInt32> knobMode;
};
