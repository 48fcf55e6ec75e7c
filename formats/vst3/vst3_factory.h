// The module's factory: one class, the chorus, with the version 2 and 3 class information.
#pragma once

#include "formats/vst3/vst3_abi.h"

vst3::IPluginFactory3& chorusVst3Factory();
