#pragma once

#include <cstddef>

#include "host/vst2/aeffect.h"

// The opcodes the plug-in writes text or a record into, with the bytes it may write there:
// anything past them in a host's buffer must stay untouched.
inline std::size_t writableBytes(VstInt32 opcode) {
    switch (opcode) {
        case effGetProgramName:
        case effGetProgramNameIndexed: return 24;
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName: return 16;  // the plug-in's bound; hosts pass 64 bytes or more
        case effGetEffectName: return 32;
        case effGetVendorString:
        case effGetProductString: return 64;
        case effGetInputProperties:
        case effGetOutputProperties: return sizeof(VstPinProperties);
        case effEditGetRect: return sizeof(ERect*);
        default: return 0;
    }
}
