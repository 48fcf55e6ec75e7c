#include "core/chorus_effect.h"

#include <algorithm>
#include <new>

#include "core/fade_table.h"
#include "dsp/unit_range.h"
#include "editor/chorus_editor.h"

ChorusEffect::ChorusEffect(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters) {
    for (std::int32_t index = 0; index < kNumContinuousParameters; ++index) {
        continuous[static_cast<std::size_t>(index)].store(parameterInfo(index).defaultValue);
    }
    bypass.store(switchIsOnByDefault(kBypass));
    stereoVoices.store(switchIsOnByDefault(kStereoVoices));
    voices.store(switchIsOnByDefault(kVoices));

    fadeLength = blockSize;
    scratchCapacity = blockSize;
    fadeTable = new (std::nothrow) float[fadeLength];
    scratchLeft = new (std::nothrow) float[scratchCapacity]();
    scratchRight = new (std::nothrow) float[scratchCapacity]();
    accumulateLeft = new (std::nothrow) float[scratchCapacity]();
    accumulateRight = new (std::nothrow) float[scratchCapacity]();
    if (fadeTable) fillFadeTable(fadeTable, fadeLength);

    programs = new (std::nothrow) ProgramBank;

    setNumInputs(2);
    setNumOutputs(2);
    hasVu(true);
    canProcessReplacing(true);
    canMono(true);
    setUniqueID(kUniqueId);

    ChorusEditor::create(this);

    setSampleRate(44100.0f);
    updateSampleRate();

    if (programs) setProgram(0);
}

ChorusEffect::~ChorusEffect() {
    delete[] scratchLeft;
    delete[] scratchRight;
    delete[] accumulateLeft;
    delete[] accumulateRight;
    delete[] fadeTable;
    delete programs;
    // The base deletes the editor afterwards.
}

bool ChorusEffect::isReady() const {
    return fadeTable && scratchLeft && scratchRight && accumulateLeft && accumulateRight &&
           programs && editor && static_cast<ChorusEditor*>(editor)->hasPanel() && ring.isAllocated();
}

void ChorusEffect::updateWritePosition() {
    // 0.001f widened to double, slightly above one thousandth; the order of operations is fixed.
    // Out-of-range Delay values are clamped so the write position stays inside the ring.
    const float delay = clampUnit(continuous[kDelay].load(std::memory_order_relaxed));
    const UnitScale& milliseconds = parameterInfo(kDelay).unit;
    const double delayMs = static_cast<double>(delay) * milliseconds.factor + milliseconds.offset;
    const double delaySamples =
        delayMs * static_cast<double>(ring.length()) * static_cast<double>(0.001f);
    ring.placeWrite(delaySamples);
}

void ChorusEffect::setSampleRate(float newRate) {
    // Rates outside the accepted range are refused; the ring stays as it is.
    if (!isAcceptedSampleRate(newRate)) return;
    // A failed allocation keeps the ring and positions the instance has.
    if (!ring.resize(static_cast<std::int32_t>(newRate))) return;
    ringSampleRate = newRate;
    updateWritePosition();
}

void ChorusEffect::resume() { ring.clear(); }
