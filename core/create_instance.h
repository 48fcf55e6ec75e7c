#pragma once

#include "host/vst2/aeffect.h"

// What the exported entry point does on every platform: asks the host for its VST version and
// makes one effect instance, or answers null if the host is too old or memory runs out.
AEffect* createEffectInstance(audioMasterCallback audioMaster);
