#include "core/parameter_display.h"

#include "dsp/parameter_table.h"
#include "host/vst2/float_to_string.h"
#include "host/vst2/text_copy.h"

void parameterDisplayText(std::int32_t index, float value, char* text) {
    if (!isValidParameter(index)) return;
    const ParameterInfo& info = parameterInfo(index);
    if (!isContinuousParameter(index)) {
        copyText(text, switchIsOn(value) ? info.onText : info.offText, kParameterTextCapacity);
        return;
    }
    const double shown = static_cast<double>(value) * info.hostDisplay.factor + info.hostDisplay.offset;
    // The numeric form leaves its text unchanged for values it cannot show; start from empty so
    // the host never reads what was in its buffer before.
    char number[kParameterTextCapacity] = "";
    float2string(static_cast<float>(shown), number);
    copyText(text, number, kParameterTextCapacity);
}
