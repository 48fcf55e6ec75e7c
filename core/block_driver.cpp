#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/chorus_effect.h"
#include "dsp/voice_engine.h"

namespace {

bool hasChannels(float** buffers) { return buffers && buffers[0] && buffers[1]; }

// True when no output buffer shares a sample with an input buffer over the n frames. Compared as
// addresses, since the host's buffers need not belong to one array.
bool buffersApart(float** inputs, float** outputs, std::int32_t n) {
    const auto bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
    for (int i = 0; i < 2; ++i) {
        for (int o = 0; o < 2; ++o) {
            const auto in = reinterpret_cast<std::uintptr_t>(inputs[i]);
            const auto out = reinterpret_cast<std::uintptr_t>(outputs[o]);
            if (in < out + bytes && out < in + bytes) return false;
        }
    }
    return true;
}

}  // namespace

void ChorusEffect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    processBlock(inputs, outputs, sampleFrames);
}

void ChorusEffect::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (sampleFrames < 0 || !hasChannels(inputs) || !hasChannels(outputs)) return;
    float* gathered[2] = {accumulateLeft, accumulateRight};
    if (sampleFrames == 0) {
        processBlock(inputs, gathered, 0);
        return;
    }
    for (std::int32_t done = 0; done < sampleFrames;) {
        const std::int32_t length = std::min(scratchCapacity, sampleFrames - done);
        float* in[2] = {inputs[0] + done, inputs[1] + done};
        processBlock(in, gathered, length);
        for (int channel = 0; channel < 2; ++channel) {
            float* out = outputs[channel] + done;
            for (std::int32_t i = 0; i < length; ++i) out[i] += gathered[channel][i];
        }
        done += length;
    }
}

// Blocks longer than the scratch buffers or the ring are run as consecutive pieces, so no buffer
// is overrun and every output sample is defined.
void ChorusEffect::processBlock(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (sampleFrames < 0 || !hasChannels(inputs) || !hasChannels(outputs)) return;
    if (sampleFrames == 0) {
        processPiece(inputs, outputs, 0);
        return;
    }
    const std::int32_t pieceLimit = std::min(scratchCapacity, ring.length());
    for (std::int32_t done = 0; done < sampleFrames;) {
        const std::int32_t length = std::min(pieceLimit, sampleFrames - done);
        float* in[2] = {inputs[0] + done, inputs[1] + done};
        float* out[2] = {outputs[0] + done, outputs[1] + done};
        processPiece(in, out, length);
        done += length;
    }
}

void ChorusEffect::processPiece(float** inputs, float** outputs, std::int32_t n) {
    const auto bytes = static_cast<std::size_t>(n) * sizeof(float);
    // Where nothing written to the outputs can change the inputs, the dry signal and the engine
    // take the inputs where the host put them. Otherwise (a host may pass the same buffers as
    // inputs and outputs, in either pairing) they go to the scratch buffers first.
    float* scratch[2] = {scratchLeft, scratchRight};
    float** source = n > 0 && buffersApart(inputs, outputs, n) ? inputs : scratch;
    if (n > 0) {
        if (source == scratch) {
            std::memcpy(scratchLeft, inputs[0], bytes);
            std::memcpy(scratchRight, inputs[1], bytes);
        }
        std::memcpy(outputs[0], source[0], bytes);
        std::memcpy(outputs[1], source[1], bytes);
    }
    if (!bypass.load(std::memory_order_relaxed)) {
        if (stereoVoices.load(std::memory_order_relaxed)) {
            processStereoVoices(source, outputs, n);
        } else {
            for (std::int32_t i = 0; i < n; ++i) scratchLeft[i] = source[0][i] + source[1][i];
            float* mono[2] = {scratchLeft, source[1]};
            processMonoVoices(mono, outputs, n);
        }
    }
    ring.clearBehindRead(n);
}

void ChorusEffect::processStereoVoices(float** inputs, float** outputs, VstInt32 sampleFrames) {
    runVoiceEngine(true, stereoEngine, inputs, outputs, sampleFrames);
}

void ChorusEffect::processMonoVoices(float** inputs, float** outputs, VstInt32 sampleFrames) {
    runVoiceEngine(false, monoEngine, inputs, outputs, sampleFrames);
}

VoiceParameters ChorusEffect::voiceParameters() const {
    constexpr auto relaxed = std::memory_order_relaxed;
    return {continuous[kMix].load(relaxed),   continuous[kSpread].load(relaxed),
            continuous[kDepth].load(relaxed), continuous[kRate1].load(relaxed),
            continuous[kRate2].load(relaxed), voices.load(relaxed)};
}

void ChorusEffect::runVoiceEngine(bool stereoInput, VoiceEngineState& state, float** inputs,
                                  float** outputs, std::int32_t n) {
    const DelayRing::Positions before = ring.positions();
    DelayRingView view = ring.view(before);
    renderVoicesOn(getEnginePath(), stereoInput, state, view, FadeTableView{fadeTable, fadeLength},
                   voiceParameters(), inputs, outputs, n);
    ring.commit(before, view, n);
}
