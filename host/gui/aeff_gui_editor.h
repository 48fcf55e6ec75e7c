// Base of a toolkit editor: a fixed rectangle, one frame while the window is open, redraw on idle.
#pragma once

#include <atomic>

#include "host/gui/frame_listener.h"
#include "host/vst2/aeff_editor.h"
#include "host/vst2/audio_effect_x.h"

class CFrame;

class AEffGUIEditor : public AEffEditor, public CFrameListener {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // Keeps the parent window and requests an update; the derived editor builds the frame.
    // Answers 0 when a parent window is given but no window can be made here (no display): the
    // derived editor then builds nothing and answers 0 too. A null parent gives a frame drawn
    // in memory only.
    VstInt32 open(void* parentWindow) override;
    // Ends every gesture still open (a drag the window closes under), so the host does not keep
    // the parameter grabbed.
    void close() override;
    // Pumps the window's events and redraws the controls marked dirty.
    void idle() override;
    // Offers the key to the frame's views (only knobs take keys); draws nothing.
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;

    // Called by the effect after every parameter change, from any thread; must not draw.
    virtual void setParameter(VstInt32, float) {}
    virtual void update() {}
    // Only sets a flag, from any thread; the next idle acts on it.
    void postUpdate() { updateRequested.store(true, std::memory_order_relaxed); }

    // The host's announced scale for the editor: kept (any thread) for the derived editor to use
    // at its next open; false for anything but a positive finite factor.
    bool setContentScaleFactor(float factor) override;
    // 0 until the host announces a scale.
    float getHostScale() const { return hostScale.load(std::memory_order_relaxed); }

    // One knob mode for every knob of the process (CKnob::setKnobMode).
    bool setKnobMode(VstInt32 mode) override;

    // Gestures of the frame's controls, announced to the host through the effect.
    void beginEdit(VstInt32 index) override;
    void endEdit(VstInt32 index) override;
    // The host's window around the frame: nothing to do unless the editor checks its size.
    void parentSized(VstInt32, VstInt32) override {}

    // Where the open window's events arrive (CFrame::eventFileDescriptor); -1 while closed.
    int getEventFileDescriptor() const;

    AudioEffectX* getEffectX() const { return static_cast<AudioEffectX*>(effect); }
    CFrame* getFrame() const { return frame; }

protected:
    ERect rect{};
    CFrame* frame = nullptr;
    std::atomic<bool> updateRequested{false};
    std::atomic<float> hostScale{0.0f};

private:
    bool inIdle = false;
    // Gestures begun and not yet ended, oldest first; window thread only. A control begins one at
    // a time, so a few places are plenty; one beyond them is not tracked.
    VstInt32 openEdits[8] = {};
    int openEditCount = 0;
};
