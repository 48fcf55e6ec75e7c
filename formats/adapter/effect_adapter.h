// One chorus effect, made and driven only as a VST 2 host drives it: the entry point with a host
// callback, then the dispatcher, setParameter and processReplacing of its effect record. A format
// translates its own interface into these calls and implements EffectHost for what comes back.
//
// Threads: create, activate, deactivate, the editor calls and the destructor on the format's main
// (or UI) thread; setParameter and process on the audio thread, or on the main thread while no
// process call runs. Nothing on the audio path allocates, locks or makes a system call.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/parameter_table.h"
#include "formats/adapter/effect_host.h"
#include "host/vst2/aeffect.h"

class EffectAdapter final : private EffectHost {
public:
    // Null when the sample rate is outside the effect's range or the effect cannot be made. The
    // host may be null (nothing is passed on) and must outlive the adapter.
    static std::unique_ptr<EffectAdapter> create(double sampleRate, EffectHost* host);
    ~EffectAdapter() override;  // switches off and closes the effect

    EffectAdapter(const EffectAdapter&) = delete;
    EffectAdapter& operator=(const EffectAdapter&) = delete;

    // Switches processing on (the delay line starts silent) and off again.
    void activate();
    void deactivate();

    // Passes a normalised value on to the effect when it differs from the last one the effect got
    // from here or from its editor; unknown indices are ignored.
    void setParameter(std::int32_t index, float normalised);
    // The last value the effect got (its own value at first).
    float parameter(std::int32_t index) const;
    // Selects a program (0..15, others are ignored) as effSetProgram does; the values it applies
    // count as sent, so a later setParameter with the value from before is passed on again.
    void selectProgram(std::int32_t program);

    // One block, two channels each; inputs and outputs may be the same buffers.
    void process(const float* const* inputs, float* const* outputs, std::uint32_t frames);

    // The editor, as the dispatcher offers it. editorSize answers the size the next open gives
    // (the open window's while open). setEditorScale is the host's announced scale (1 = 100 %),
    // taken at the next open in the editor's order of precedence.
    bool editorSize(std::int32_t& width, std::int32_t& height);
    bool openEditor(void* parentWindow);
    void closeEditor();
    void idleEditor();
    bool setEditorScale(float scale);
    // A descriptor that becomes readable when events wait for the open editor's window, for
    // hosts that watch descriptors and idle the editor then; -1 when there is none.
    int editorEventFileDescriptor() const;

    // The effect record, for what a format reads directly (names, display texts).
    AEffect* record() const { return effect; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

private:
    EffectAdapter(AEffect* effect, EffectHost* host);
    void recordEffectValues();
    void automate(std::int32_t index, float normalised) override;
    void beginEdit(std::int32_t index) override;
    void endEdit(std::int32_t index) override;
    bool sizeWindow(std::int32_t width, std::int32_t height) override;

    AEffect* effect;
    EffectHost* host;
    bool active = false;
    // The bits of the last value sent per parameter: a change is any difference in bits, so a
    // value that is not a number is sent once, not on every block.
    std::array<std::atomic<std::uint32_t>, kNumParameters> lastSent{};
};
