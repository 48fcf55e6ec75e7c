// One chorus effect, made and driven only as a VST 2 host drives it: the entry point with a host
// callback, then the dispatcher, setParameter and processReplacing of its effect record. A format
// translates its own interface into the named calls below and implements EffectHost for what comes
// back; no format touches the effect record itself.
//
// Threads: create, setSampleRate, activate, deactivate, the editor calls and the destructor on the
// format's main (or UI) thread; setParameter and process on the audio thread, or on the main
// thread while no process call runs. Nothing on the audio path allocates, locks or makes a system
// call.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "dsp/parameter_table.h"
#include "formats/adapter/effect_editor.h"
#include "formats/adapter/effect_host.h"
#include "formats/adapter/saved_state.h"
#include "host/vst2/aeffect.h"

// What a format tells its host about a parameter, from its row's kind.
enum ParameterFlag : std::uint32_t {
    kParameterAutomatable = 1u << 0,  // every parameter
    kParameterStepped = 1u << 1,      // the switches: two values, 0 and 1
    kParameterBypass = 1u << 2,       // the switch a host may show as its own bypass
};

class EffectAdapter final : private EffectHost {
public:
    // Null when the sample rate is outside the effect's range or the effect (its ring at this
    // rate included) cannot be made. The
    // host may be null (nothing is passed on) and must outlive the adapter.
    static std::unique_ptr<EffectAdapter> create(double sampleRate, EffectHost* host);
    ~EffectAdapter() override;  // switches off and closes the effect

    EffectAdapter(const EffectAdapter&) = delete;
    EffectAdapter& operator=(const EffectAdapter&) = delete;

    // A new sample rate, while switched off (it sizes the delay ring). False for a rate outside
    // the effect's range, which changes nothing, and for one whose ring could not be allocated:
    // the effect keeps the ring it had, made for another rate, and must not run until a rate
    // is set that takes.
    bool setSampleRate(double sampleRate);

    // Switches processing on (the delay line starts silent) and off again.
    void activate();
    void deactivate();

    // --- parameters ----------------------------------------------------------------------------
    // Passes a normalised value on to the effect when it differs from the last one the effect got
    // from here or from its editor; unknown indices are ignored.
    void setParameter(std::int32_t index, float normalised);
    // A value from a host that saves the values it reads and sends them back (CLAP, VST 3): held
    // at the boundary so that every state saved afterwards loads again. Outside 0..1 it is clamped
    // to the nearer end; a continuous parameter refuses a value that is not a number (false,
    // nothing changes), a switch takes it as off, as its rule does.
    bool setHostValue(std::int32_t index, double value);
    // The last value the effect got (its own value at first).
    float parameter(std::int32_t index) const;
    // The effect's own value now, as a host reads it back and a state saves it: a switch is 0 or
    // 1. 0 for an unknown index.
    float value(std::int32_t index) const;
    // Selects a program (0..15, others are ignored) as effSetProgram does; the values it applies
    // count as sent, so a later setParameter with the value from before is passed on again.
    void selectProgram(std::int32_t program);
    std::int32_t program() const;

    // What every format shows of a parameter: its kParameter* flags, name, label (the VST 2 unit
    // text), default (normalised), its display text for
    // a normalised value (the VST 2 edition's, written into text with at most capacity bytes), and
    // the way back from a text a user typed.
    static std::uint32_t flags(std::int32_t index);
    static const char* name(std::int32_t index);
    static const char* label(std::int32_t index);
    static float defaultValue(std::int32_t index);
    static void displayText(std::int32_t index, float normalised, char* text, std::size_t capacity);
    static std::optional<float> valueFromText(std::int32_t index, const char* text);

    // --- state ---------------------------------------------------------------------------------
    // The program and the effect's values, and back: the program first, then every value.
    SavedState state() const;
    void applyState(const SavedState& state);
    // The same as saved-state bytes (formats/adapter/saved_state.h). A load refuses bytes that are
    // not exactly one valid state and then changes nothing.
    std::array<std::uint8_t, kSavedStateSize> stateBytes() const;
    bool loadStateBytes(std::span<const std::uint8_t> bytes);

    // --- audio ---------------------------------------------------------------------------------
    // One block, two channels each; inputs and outputs may be the same buffers. A block of no
    // frames is passed on too (the effect counts it, as from a VST 2 host); its buffers are not
    // read and may be null.
    void process(const float* const* inputs, float* const* outputs, std::uint32_t frames);

    // --- editor --------------------------------------------------------------------------------
    // As EffectEditor: editorSize answers the size the next open gives (the open window's while
    // open); openEditor asks the size and opens; setEditorScale is the host's announced scale
    // (1 = 100 %), taken at the next open in the editor's order of precedence.
    bool editorSize(std::int32_t& width, std::int32_t& height) { return editor.size(width, height); }
    bool openEditor(void* parentWindow) { return editor.open(parentWindow); }
    void closeEditor() { editor.close(); }
    void idleEditor() { editor.idle(); }
    bool setEditorScale(float scale) { return editor.setScale(scale); }
    // A descriptor that becomes readable when events wait for the open editor's window, for
    // hosts that watch descriptors and idle the editor then; -1 when there is none.
    int editorEventFileDescriptor() const { return editor.eventFileDescriptor(); }
    // The effect's editor itself, for tests that click into a window drawn in memory.
    AEffGUIEditor* guiEditor() const { return editor.editor(); }

private:
    EffectAdapter(AEffect* effect, EffectHost* host);
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;
    void recordEffectValues();
    void automate(std::int32_t index, float normalised) override;
    void beginEdit(std::int32_t index) override;
    void endEdit(std::int32_t index) override;
    bool sizeWindow(std::int32_t width, std::int32_t height) override;

    AEffect* effect;
    EffectHost* host;
    EffectEditor editor;
    bool active = false;
    // The bits of the last value sent per parameter: a change is any difference in bits, so a
    // value that is not a number is sent once, not on every block.
    std::array<std::atomic<std::uint32_t>, kNumParameters> lastSent{};
};
