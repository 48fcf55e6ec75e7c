// One chorus instance: the delay ring and its positions, the live parameters, the program bank,
// the two voice engines' state and the block driver that runs them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/chorus_program.h"
#include "core/delay_ring.h"
#include "core/identity.h"
#include "core/sample_rate_range.h"
#include "dsp/engine_io.h"
#include "dsp/voice_engine.h"
#include "dsp/voice_engine_state.h"
#include "host/vst2/audio_effect_x.h"

class ChorusEffect : public AudioEffectX {
public:
    static constexpr VstInt32 kUniqueId = kVst2UniqueId;

    explicit ChorusEffect(audioMasterCallback audioMaster);
    ~ChorusEffect() override;

    // False when an allocation of construction failed; such an instance must not be used.
    bool isReady() const;

    // Parameters and programs.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool canParameterBeAutomated(VstInt32 index) override;

    // Audio.
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setSampleRate(float sampleRate) override;
    void resume() override;

    // Identity and pins.
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 getPlugCategory() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;

    virtual void processBlock(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processStereoVoices(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processMonoVoices(float** inputs, float** outputs, VstInt32 sampleFrames);

    // Read-only state for tools and tests. Inline on purpose: a host-side test that only holds the
    // effect record's object pointer can read them without linking the plug-in's code.
    std::int32_t getRingLength() const { return ring.length(); }
    // The sample rate the delay ring was last made for (a rate whose ring could not be allocated
    // does not count).
    float getRingSampleRate() const { return ringSampleRate; }
    const float* getRingChannel(int channel) const { return ring.channel(channel); }
    std::int32_t getWritePosition() const { return ring.positions().write; }
    std::int32_t getReadPosition() const { return ring.positions().read; }
    const float* getFadeTable() const { return fadeTable; }
    std::int32_t getFadeLength() const { return fadeLength; }
    const VoiceEngineState& getStereoEngineState() const { return stereoEngine; }
    const VoiceEngineState& getMonoEngineState() const { return monoEngine; }

    // The engines' code path, this instance's own: the fastest the processor runs unless a test or
    // a benchmark sets another (a path the processor lacks runs as the baseline path). Every path
    // renders the same bits.
    void setEnginePath(EnginePath path) { enginePath.store(path, std::memory_order_relaxed); }
    EnginePath getEnginePath() const { return enginePath.load(std::memory_order_relaxed); }

private:
    ChorusProgram& currentProgram();
    void updateWritePosition();
    void processPiece(float** inputs, float** outputs, std::int32_t sampleFrames);
    void runVoiceEngine(bool stereoInput, VoiceEngineState& state, float** inputs,
                        float** outputs, std::int32_t sampleFrames);
    VoiceParameters voiceParameters() const;

    DelayRing ring;
    float ringSampleRate = 0.0f;
    ProgramBank* programs = nullptr;
    float* scratchLeft = nullptr;
    float* scratchRight = nullptr;
    // Where the accumulating process call gathers a block before adding it to the host's buffers.
    float* accumulateLeft = nullptr;
    float* accumulateRight = nullptr;
    std::int32_t scratchCapacity = 0;

    // Live values of the continuous parameters, indexed like the parameters. Parameter calls may
    // come from any thread while the audio thread reads them: each is one relaxed 32-bit store.
    std::array<std::atomic<float>, kNumContinuousParameters> continuous{};
    float* fadeTable = nullptr;
    std::int32_t fadeLength = 0;
    std::atomic<bool> bypass{false};
    std::atomic<bool> voices{true};
    std::atomic<bool> stereoVoices{false};

    VoiceEngineState stereoEngine;
    VoiceEngineState monoEngine;
    std::atomic<EnginePath> enginePath{bestEnginePath()};
};
