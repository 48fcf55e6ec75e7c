#include <cstdio>
#include <cstring>

#include "core/chorus_effect.h"
#include "core/parameter_display.h"
#include "host/gui/aeff_gui_editor.h"
#include "host/vst2/text_copy.h"

ChorusProgram& ChorusEffect::currentProgram() {
    return programs->programs[static_cast<std::size_t>(curProgram.load(std::memory_order_relaxed))];
}

void ChorusEffect::setParameter(VstInt32 index, float value) {
    constexpr auto relaxed = std::memory_order_relaxed;
    ChorusProgram& program = currentProgram();
    if (isContinuousParameter(index)) {
        program.values[static_cast<std::size_t>(index)].store(value, relaxed);
        continuous[static_cast<std::size_t>(index)].store(value, relaxed);
        if (index == kDelay) updateWritePosition();
    } else if (index == kBypass) {
        bypass.store(switchIsOn(value), relaxed);
    } else if (index == kVoices) {
        voices.store(switchIsOn(value), relaxed);
        program.voices.store(switchIsOn(value), relaxed);
    } else if (index == kStereoVoices) {
        stereoVoices.store(switchIsOn(value), relaxed);
        program.stereoVoices.store(switchIsOn(value), relaxed);
    }
    // Every change, even of an unknown index, reaches the editor.
    if (editor) static_cast<AEffGUIEditor*>(editor)->setParameter(index, value);
}

float ChorusEffect::getParameter(VstInt32 index) {
    constexpr auto relaxed = std::memory_order_relaxed;
    if (isContinuousParameter(index)) return continuous[static_cast<std::size_t>(index)].load(relaxed);
    switch (index) {
        case kBypass: return switchValue(bypass.load(relaxed));
        case kVoices: return switchValue(voices.load(relaxed));
        case kStereoVoices: return switchValue(stereoVoices.load(relaxed));
        default: return 0.0f;
    }
}

// Hosts such as MusE and Audacity send stored values and automation only to parameters that
// answer yes here.
bool ChorusEffect::canParameterBeAutomated(VstInt32 index) { return isValidParameter(index); }

void ChorusEffect::getParameterName(VstInt32 index, char* text) {
    if (!isValidParameter(index)) return;
    copyText(text, parameterInfo(index).name, kParameterTextCapacity);
}

void ChorusEffect::getParameterLabel(VstInt32 index, char* label) {
    if (!isValidParameter(index)) return;
    copyText(label, parameterInfo(index).label, kParameterTextCapacity);
}

void ChorusEffect::getParameterDisplay(VstInt32 index, char* text) {
    parameterDisplayText(index, getParameter(index), text);
}

void ChorusEffect::setProgram(VstInt32 program) {
    if (!ProgramBank::isValidProgram(program) || !programs) return;
    curProgram.store(program, std::memory_order_relaxed);
    // The record is read whole before any of it is applied; the editor and the host see the
    // parameters arrive in this order, Bypass last and always off (it is not part of a program).
    constexpr ParameterIndex kApplyOrder[] = {kMix,   kSpread, kDelay,  kDepth,
                                              kRate1, kRate2,  kVoices, kStereoVoices};
    const ChorusProgram& p = currentProgram();
    constexpr auto relaxed = std::memory_order_relaxed;
    std::array<float, kNumParameters> values{};
    for (std::int32_t index = 0; index < kNumContinuousParameters; ++index) {
        values[static_cast<std::size_t>(index)] = p.values[static_cast<std::size_t>(index)].load(relaxed);
    }
    values[kVoices] = switchValue(p.voices.load(relaxed));
    values[kStereoVoices] = switchValue(p.stereoVoices.load(relaxed));
    for (ParameterIndex index : kApplyOrder) setParameter(index, values[index]);
    setParameter(kBypass, 0.0f);
}

void ChorusEffect::setProgramName(char* name) {
    copyText(currentProgram().name, name, kVstMaxProgNameLen);
}

void ChorusEffect::getProgramName(char* name) {
    const ChorusProgram& program = currentProgram();
    if (std::strcmp(program.name, "Init") == 0) {
        // The name is "Init" here; with it in the format the compiler can see that "Init 1" to
        // "Init 16" always fit.
        std::snprintf(name, kVstMaxProgNameLen, "Init %d",
                      static_cast<int>(curProgram.load(std::memory_order_relaxed)) + 1);
    } else {
        copyText(name, program.name, kVstMaxProgNameLen);
    }
}

bool ChorusEffect::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (!ProgramBank::isValidProgram(index)) return false;
    copyText(text, programs->programs[static_cast<std::size_t>(index)].name, kVstMaxProgNameLen);
    return true;
}
