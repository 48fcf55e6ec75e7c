#include "formats/lv2/lv2_ports.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "formats/adapter/parameter_units.h"

namespace lv2 {

float voiceCount(bool on) {
    const ParameterInfo& voices = parameterInfo(kVoices);
    return static_cast<float>(std::atoi(on ? voices.onText : voices.offText));
}

float normalisedFromPort(std::int32_t parameter, float portValue) {
    switch (parameter) {
        case kBypass: return 1.0f - portValue;
        case kVoices: return portValue > (voiceCount(false) + voiceCount(true)) / 2.0f ? 1.0f : 0.0f;
        default: return normalisedFromUnit(parameter, portValue);
    }
}

float portFromNormalised(std::int32_t parameter, float normalised) {
    switch (parameter) {
        case kBypass: return switchIsOn(normalised) ? 0.0f : 1.0f;
        case kVoices: return voiceCount(switchIsOn(normalised));
        case kStereoVoices: return switchIsOn(normalised) ? 1.0f : 0.0f;
        default: return unitFromNormalised(parameter, normalised);
    }
}

void portSymbol(std::int32_t parameter, char* out) {
    if (parameter == kBypass) {
        std::strcpy(out, "enabled");
        return;
    }
    const char* name = parameterInfo(parameter).name;
    std::size_t length = 0;
    for (std::size_t i = 0; name[i] && length + 2 < kParameterTextCapacity; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A capital that starts a new word (after a lower-case letter) gets a '_' before it.
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[i - 1]))) out[length++] = '_';
        out[length++] = static_cast<char>(std::tolower(c));
    }
    out[length] = '\0';
}

}  // namespace lv2
