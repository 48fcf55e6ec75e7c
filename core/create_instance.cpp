#include "core/create_instance.h"

#include <new>

#include "core/chorus_effect.h"

AEffect* createEffectInstance(audioMasterCallback audioMaster) {
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    try {
        auto* effect = new (std::nothrow) ChorusEffect(audioMaster);
        if (!effect) return nullptr;
        if (!effect->isReady()) {
            delete effect;
            return nullptr;
        }
        return effect->getAeffect();
    } catch (...) {
        return nullptr;
    }
}
