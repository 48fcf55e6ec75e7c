// Base class of a VST 2 effect: owns the effect record, turns dispatcher opcodes into virtual
// operations and wraps the calls the plug-in makes to its host.
#pragma once

#include <atomic>

#include "host/vst2/aeff_editor.h"
#include "host/vst2/aeffect.h"

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();  // deletes the editor

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    static AudioEffect* fromAeffect(AEffect* e) {
        return e ? static_cast<AudioEffect*>(e->object) : nullptr;
    }

    // --- operations a plug-in overrides --------------------------------------------------------
    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0.0f; }
    virtual void process(float**, float**, VstInt32) {}
    virtual void processReplacing(float**, float**, VstInt32) {}
    virtual void setProgram(VstInt32 program) { curProgram.store(program, std::memory_order_relaxed); }
    virtual void setProgramName(char*) {}
    virtual void getProgramName(char* name) { *name = '\0'; }
    virtual VstInt32 getProgram() { return curProgram.load(std::memory_order_relaxed); }
    virtual void getParameterLabel(VstInt32, char* label) { *label = '\0'; }
    virtual void getParameterDisplay(VstInt32, char* text) { *text = '\0'; }
    virtual void getParameterName(VstInt32, char* text) { *text = '\0'; }
    virtual void setSampleRate(float newRate) { sampleRate = newRate; }
    virtual void setBlockSize(VstInt32 newSize) { blockSize = newSize; }
    virtual void open() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual float getVu() { return 0.0f; }

    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    // --- calls to the host ---------------------------------------------------------------------
    // Sets the parameter, then tells the host so it can record the change as automation.
    virtual void setParameterAutomated(VstInt32 index, float value);
    // Asks the host for its sample rate and keeps a positive answer; returns the rate kept.
    float updateSampleRate();
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

    // --- effect record setup -------------------------------------------------------------------
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

protected:
    void setFlag(VstInt32 flag, bool state) {
        cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    // Written by program changes from any host thread.
    std::atomic<VstInt32> curProgram{0};
    AEffect cEffect{};
};
