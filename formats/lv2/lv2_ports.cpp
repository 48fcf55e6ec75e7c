#include "formats/lv2/lv2_ports.h"

#include <cstdlib>

#include "formats/adapter/parameter_units.h"

namespace lv2 {

float voiceCount(bool on) {
    const ParameterInfo& voices = parameterInfo(kVoices);
    return static_cast<float>(std::atoi(on ? voices.onText : voices.offText));
}

float normalisedFromPort(std::int32_t parameter, float portValue) {
    switch (parameter) {
        case kBypass: return 1.0f - portValue;
        case kVoices: return switchValue(portValue > (voiceCount(false) + voiceCount(true)) / 2.0f);
        default: return normalisedFromUnit(parameter, portValue);
    }
}

float portFromNormalised(std::int32_t parameter, float normalised) {
    switch (parameter) {
        case kBypass: return switchValue(!switchIsOn(normalised));
        case kVoices: return voiceCount(switchIsOn(normalised));
        case kStereoVoices: return switchValueOf(normalised);
        default: return unitFromNormalised(parameter, normalised);
    }
}

const char* portSymbol(std::int32_t parameter) {
    return parameterInfo(parameter).kind == ParameterKind::kBypass ? "enabled" : parameterInfo(parameter).symbol;
}

}  // namespace lv2
