// What the factory, the module description (moduleinfo.json) and the tests say about the one
// class this module offers, beside the identity every format reads (core/identity.h).
#pragma once

#include "core/identity.h"
#include "formats/vst3/vst3_abi.h"

// The class id's 16 bytes in this platform's order.
inline constexpr vst3::Uid kVst3ClassUid =
    vst3::makeUid(kVst3ClassId[0], kVst3ClassId[1], kVst3ClassId[2], kVst3ClassId[3]);

inline constexpr const char* kVst3SubCategories = "Fx|Modulation";
// The interface version the declarations follow, as the class information reports it.
inline constexpr const char* kVst3SdkVersion = "VST 3.7.0";
