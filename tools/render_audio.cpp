#include "tools/render_audio.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/loaded_plugin.h"
#include "tools/tool_error.h"

void checkChannels(const LoadedPlugin& plugin, int fileChannels) {
    const AEffect* effect = plugin.effect();
    if (effect->numInputs < 1 || effect->numOutputs < 1) {
        throw ToolError("the plug-in has " + std::to_string(effect->numInputs) + " inputs and " +
                        std::to_string(effect->numOutputs) + " outputs; it cannot render a file");
    }
    if (!effect->processReplacing || !(effect->flags & effFlagsCanReplacing)) {
        throw ToolError("the plug-in does not offer processReplacing");
    }
    if (fileChannels != 1 && fileChannels != effect->numInputs) {
        throw ToolError("INPUT has " + std::to_string(fileChannels) +
                        " channels; the plug-in takes " + std::to_string(effect->numInputs) +
                        " (or a mono file)");
    }
}

sf_count_t renderAudio(LoadedPlugin& plugin, SNDFILE* input, int inputChannels, SNDFILE* output,
                       int blockSize, const RenderProgress& progress) {
    AEffect* effect = plugin.effect();
    const auto inputs = static_cast<std::size_t>(effect->numInputs);
    const auto outputs = static_cast<std::size_t>(effect->numOutputs);
    const auto block = static_cast<std::size_t>(blockSize);
    const auto fileChannels = static_cast<std::size_t>(inputChannels);

    std::vector<float> interleavedIn(block * fileChannels);
    std::vector<float> interleavedOut(block * outputs);
    std::vector<std::vector<float>> inBuffers(inputs, std::vector<float>(block));
    std::vector<std::vector<float>> outBuffers(outputs, std::vector<float>(block));
    std::vector<float*> inPointers, outPointers;
    for (auto& buffer : inBuffers) inPointers.push_back(buffer.data());
    for (auto& buffer : outBuffers) outPointers.push_back(buffer.data());

    sf_count_t done = 0;
    for (;;) {
        const sf_count_t got =
            sf_readf_float(input, interleavedIn.data(), static_cast<sf_count_t>(block));
        if (got <= 0) break;
        const auto frames = static_cast<std::size_t>(got);
        for (std::size_t pin = 0; pin < inputs; ++pin) {
            const std::size_t channel = fileChannels == 1 ? 0 : pin;
            for (std::size_t i = 0; i < frames; ++i) {
                inBuffers[pin][i] = interleavedIn[i * fileChannels + channel];
            }
        }
        // Silence first, so a plug-in that leaves an output untouched writes silence, not the
        // previous block.
        for (auto& buffer : outBuffers) std::fill(buffer.begin(), buffer.end(), 0.0f);
        effect->processReplacing(effect, inPointers.data(), outPointers.data(),
                                 static_cast<VstInt32>(got));
        for (std::size_t pin = 0; pin < outputs; ++pin) {
            for (std::size_t i = 0; i < frames; ++i)
                interleavedOut[i * outputs + pin] = outBuffers[pin][i];
        }
        if (sf_writef_float(output, interleavedOut.data(), got) != got) {
            throw ToolError(std::string("cannot write the output: ") + sf_strerror(output));
        }
        done += got;
        if (progress && !progress(done))
            throw ToolError("interrupted; no output written", kExitInterrupted);
    }
    if (sf_error(input) != SF_ERR_NO_ERROR) {
        throw ToolError(std::string("cannot read the input: ") + sf_strerror(input));
    }
    return done;
}
