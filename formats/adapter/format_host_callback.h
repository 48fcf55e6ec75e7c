// The VST 2 host callback the formats give an effect (the chorus itself, or a stand-in that only
// shows an editor). It answers what a 2.4 host answers and hands what the effect tells its host to
// the EffectHost attached to the effect record.
#pragma once

#include "formats/adapter/effect_host.h"
#include "host/vst2/aeffect.h"

VstIntPtr formatHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                             void* ptr, float opt);

// Where the record's calls to its host go from now on (null: nowhere). Uses the record's field
// that is free for the host.
void attachEffectHost(AEffect* effect, EffectHost* host);
