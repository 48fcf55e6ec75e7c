// Loads the plug-in the way a host does, prints what a host sees and runs a generated signal
// through it.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "host/vst2/aeffect.h"

namespace {

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::string queryText(AEffect* e, VstInt32 opcode, VstInt32 index = 0) {
    char text[256] = {};
    e->dispatcher(e, opcode, index, 0, text, 0.0f);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : PEKTCHORUS_PLUGIN_PATH;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "pektchorus-probe: cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    AEffect* e = entry ? entry(hostCallback) : nullptr;
    if (!e) {
        std::fprintf(stderr, "pektchorus-probe: the plug-in made no instance\n");
        return 1;
    }
    std::printf("loaded %s\n", path.c_str());
    std::printf("effect \"%s\" by \"%s\", %d in / %d out, %d parameters, %d programs, flags %d\n",
                queryText(e, effGetEffectName).c_str(), queryText(e, effGetVendorString).c_str(),
                e->numInputs, e->numOutputs, e->numParams, e->numPrograms, e->flags);
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        std::printf("  %-13s %-9s %s\n", queryText(e, effGetParamName, i).c_str(),
                    queryText(e, effGetParamDisplay, i).c_str(),
                    queryText(e, effGetParamLabel, i).c_str());
    }

    constexpr float kRate = 44100.0f;
    constexpr VstInt32 kBlock = 512;
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, kRate);
    e->dispatcher(e, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    double inputEnergy = 0.0, outputEnergy = 0.0;
    long frame = 0;
    for (int block = 0; block < 2 * 44100 / kBlock; ++block) {
        for (VstInt32 i = 0; i < kBlock; ++i, ++frame) {
            const double t = frame / static_cast<double>(kRate);
            inL[static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220.0 * t));
            inR[static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 330.0 * t));
        }
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        e->processReplacing(e, in, out, kBlock);
        for (VstInt32 i = 0; i < kBlock; ++i) {
            const auto k = static_cast<size_t>(i);
            inputEnergy += inL[k] * inL[k] + inR[k] * inR[k];
            outputEnergy += outL[k] * outL[k] + outR[k] * outR[k];
        }
    }
    std::printf("processed %ld frames at %.0f Hz in blocks of %d: input RMS %.4f, output RMS %.4f\n",
                frame, kRate, kBlock, std::sqrt(inputEnergy / (2.0 * frame)),
                std::sqrt(outputEnergy / (2.0 * frame)));
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    dlclose(library);
    return 0;
}
