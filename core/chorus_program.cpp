#include "core/chorus_program.h"

#include "host/vst2/text_copy.h"

ChorusProgram::ChorusProgram() {
    values[kMix].store(0.25f);
    values[kSpread].store(0.5f);
    values[kDelay].store(0.5f);
    values[kRate1].store(0.3f);
    values[kRate2].store(0.5f);
    values[kDepth].store(0.5f);
    copyText(name, "Init", sizeof name);
}
