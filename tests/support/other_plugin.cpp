// Another maker's VST 2 plug-in, as small as one can be: two inputs copied to two outputs, no
// parameters, an editor it claims to have. The render tool must render through it and describe
// it, and must not take it for its own product's. Like many, it opens the display to answer
// its editor's size, and crashes where there is none; PEKT_OTHER_PLUGIN_EXIT makes its
// processing call exit(0), as a plug-in that ends the program mid-render.
#include <cstdlib>
#include <cstring>

#include "host/vst2/aeffect.h"

namespace {

VstIntPtr dispatch(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    const auto answer = [&](const char* text) {
        std::strcpy(static_cast<char*>(ptr), text);
        return 1;
    };
    switch (opcode) {
        case effGetEffectName: return answer("Copier");
        case effGetVendorString: return answer("Another Maker");
        case effGetProductString: return answer("Copier");
        case effGetVstVersion: return 2400;
        case effEditGetRect: {
            const char* display = std::getenv("DISPLAY");
            if (!display || !*display) __builtin_trap();
            return 0;
        }
        default: return 0;
    }
}

void copy(AEffect*, float** inputs, float** outputs, VstInt32 frames) {
    if (std::getenv("PEKT_OTHER_PLUGIN_EXIT")) std::exit(0);
    for (int pin = 0; pin < 2; ++pin)
        std::memcpy(outputs[pin], inputs[pin], sizeof(float) * static_cast<std::size_t>(frames));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    static AEffect effect{};
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatch;
    effect.processReplacing = copy;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing | effFlagsHasEditor;
    effect.uniqueID = fourCharCode('O', 't', 'h', 'R');
    effect.version = 1;
    return &effect;
}
