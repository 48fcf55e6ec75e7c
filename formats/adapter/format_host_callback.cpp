#include "formats/adapter/format_host_callback.h"

namespace {

// The version a host of the 2.4 interface reports; the effect refuses hosts that report none.
constexpr VstIntPtr kHostVersion = 2400;

EffectHost* attachedHost(AEffect* effect) {
    return effect ? static_cast<EffectHost*>(effect->user) : nullptr;
}

}  // namespace

void attachEffectHost(AEffect* effect, EffectHost* host) {
    if (effect) effect->user = host;
}

VstIntPtr formatHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                             void*, float opt) {
    if (opcode == audioMasterVersion) return kHostVersion;
    // Everything else needs the host attached; during construction there is none yet, and the
    // questions asked then (sample rate, block size) are answered "don't know", as the effect
    // gets both through its own calls afterwards.
    EffectHost* host = attachedHost(effect);
    if (!host) return 0;
    switch (opcode) {
        case audioMasterAutomate:
            host->automate(index, opt);
            return 0;
        case audioMasterBeginEdit:
            host->beginEdit(index);
            return 1;
        case audioMasterEndEdit:
            host->endEdit(index);
            return 1;
        case audioMasterSizeWindow:
            if (index <= 0 || value <= 0 || value > 0x7fff || index > 0x7fff) return 0;
            return host->sizeWindow(index, static_cast<std::int32_t>(value)) ? 1 : 0;
        default:
            return 0;
    }
}
