#include <cstdio>

#include "core/chorus_effect.h"
#include "core/identity.h"
#include "host/vst2/text_copy.h"

namespace {
constexpr VstInt32 kPinFlags = kVstPinIsActive | kVstPinIsStereo;
}  // namespace

bool ChorusEffect::getEffectName(char* name) {
    copyText(name, kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool ChorusEffect::getProductString(char* text) {
    copyText(text, kEffectName, kVstMaxProductStrLen);
    return true;
}

bool ChorusEffect::getVendorString(char* text) {
    copyText(text, kVendorName, kVstMaxVendorStrLen);
    return true;
}

VstInt32 ChorusEffect::getVendorVersion() { return kVst2VendorVersion; }

VstInt32 ChorusEffect::getPlugCategory() { return kPlugCategEffect; }

bool ChorusEffect::getInputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index > 1) return false;
    std::snprintf(properties->label, sizeof properties->label, "Main in %d", static_cast<int>(index) + 1);
    properties->flags = kPinFlags;
    return true;
}

bool ChorusEffect::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index > 1) return false;
    copyText(properties->label, index == 0 ? "Left out" : "Main out", sizeof properties->label);
    properties->flags = kPinFlags;
    return true;
}
