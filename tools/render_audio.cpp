#include "tools/render_audio.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/audio_file.h"
#include "tools/library_reason.h"
#include "tools/loaded_plugin.h"
#include "tools/tool_error.h"

namespace {

// Large enough that the calls to read and write cost nothing beside the copying, small enough
// that the piece's buffers (about 512 kB in all for stereo) stay in the processor's caches:
// 64k frames measured slower.
constexpr sf_count_t kPieceFrames = 16384;

// Plain loops over restrict pointers: the compiler turns the two-channel cases into vector
// shuffles.
void splitStereo(const float* __restrict interleaved, float* __restrict left,
                 float* __restrict right, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }
}

void joinStereo(const float* __restrict left, const float* __restrict right,
                float* __restrict interleaved, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
}

void splitChannel(const float* __restrict interleaved, std::size_t channels, std::size_t channel,
                  float* __restrict out, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) out[i] = interleaved[i * channels + channel];
}

void joinChannel(const float* __restrict in, std::size_t channels, std::size_t channel,
                 float* __restrict interleaved, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) interleaved[i * channels + channel] = in[i];
}

long long countClipped(const float* samples, std::size_t count, float limit) {
    long long clipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        clipped += static_cast<long long>(samples[i] > limit) + (samples[i] < -1.0f);
    }
    return clipped;
}

// An integer type has no NaN: libsndfile would store it as full-scale negative, a loud click.
// Such samples become silence, counted for a warning; the loop is only entered where one is.
long long silenceNotNumbers(float* samples, std::size_t count) {
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) any |= samples[i] != samples[i];
    if (!any) return 0;
    long long found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (samples[i] != samples[i]) {
            samples[i] = 0.0f;
            ++found;
        }
    }
    return found;
}

// Reads until the piece is full or the input ends, so every block but the last is whole even
// where a pipe hands over less at a time.
sf_count_t readPiece(SNDFILE* input, float* interleaved, int channels, sf_count_t frames) {
    sf_count_t got = 0;
    while (got < frames) {
        const sf_count_t now = sf_readf_float(input, interleaved + got * channels, frames - got);
        if (now <= 0) break;
        got += now;
    }
    return got;
}

}  // namespace

void checkChannels(const LoadedPlugin& plugin, const SoundFile& input) {
    const int fileChannels = input.info().channels;
    const AEffect* effect = plugin.effect();
    if (effect->numInputs < 1 || effect->numOutputs < 1) {
        throw ToolError("the plug-in '" + plugin.path() + "' has " + std::to_string(effect->numInputs) + " inputs and " +
                        std::to_string(effect->numOutputs) + " outputs; it cannot render a file");
    }
    if (!effect->processReplacing || !(effect->flags & effFlagsCanReplacing)) {
        throw ToolError("the plug-in '" + plugin.path() + "' does not offer processReplacing");
    }
    if (fileChannels != 1 && fileChannels != effect->numInputs) {
        throw ToolError("cannot render " + input.label() + ": INPUT has " +
                        std::to_string(fileChannels) + " channels; the plug-in takes " +
                        std::to_string(effect->numInputs) + " (or a mono file)");
    }
}

sf_count_t framesPerPiece(int blockSize) {
    const sf_count_t block = blockSize;
    return std::max<sf_count_t>(block, kPieceFrames / block * block);
}

RenderResult renderAudio(LoadedPlugin& plugin, const SoundFile& input, OutputSoundFile& output,
                         const RenderSettings& settings,
                         const RenderProgress& progress) {
    AEffect* effect = plugin.effect();
    const auto inputs = static_cast<std::size_t>(effect->numInputs);
    const auto outputs = static_cast<std::size_t>(effect->numOutputs);
    const auto block = static_cast<std::size_t>(settings.blockSize);
    const sf_count_t pieceFrames = framesPerPiece(settings.blockSize);
    const auto piece = static_cast<std::size_t>(pieceFrames);
    const int inputChannels = input.info().channels;
    const auto fileChannels = static_cast<std::size_t>(inputChannels);

    std::vector<float> interleavedIn(piece * fileChannels);
    std::vector<float> interleavedOut(piece * outputs);
    std::vector<std::vector<float>> inBuffers(inputs, std::vector<float>(piece));
    std::vector<std::vector<float>> outBuffers(outputs, std::vector<float>(piece));
    std::vector<float*> inPointers(inputs), outPointers(outputs);

    RenderResult result;
    sf_count_t tailLeft = settings.tailFrames;
    bool inputEnded = false;
    for (;;) {
        sf_count_t got = 0;
        if (!inputEnded) {
            got = readPiece(input.handle(), interleavedIn.data(), inputChannels, pieceFrames);
            result.framesRead += got;
            inputEnded = got < pieceFrames;
        }
        // After the input, silence for the tail, continuing the same run of whole blocks.
        const sf_count_t silent = inputEnded ? std::min(tailLeft, pieceFrames - got) : 0;
        tailLeft -= silent;
        const sf_count_t total = got + silent;
        if (total == 0) break;
        const auto frames = static_cast<std::size_t>(total);
        const auto read = static_cast<std::size_t>(got);

        if (fileChannels == 2 && inputs == 2) {
            splitStereo(interleavedIn.data(), inBuffers[0].data(), inBuffers[1].data(), read);
        } else {
            for (std::size_t pin = 0; pin < inputs; ++pin) {
                splitChannel(interleavedIn.data(), fileChannels, fileChannels == 1 ? 0 : pin,
                             inBuffers[pin].data(), read);
            }
        }
        for (auto& buffer : inBuffers) std::fill(buffer.begin() + read, buffer.begin() + frames, 0.0f);
        // Silence first, so a plug-in that leaves an output untouched writes silence, not the
        // previous piece.
        for (auto& buffer : outBuffers) std::fill(buffer.begin(), buffer.begin() + frames, 0.0f);

        for (std::size_t start = 0; start < frames; start += block) {
            for (std::size_t pin = 0; pin < inputs; ++pin) inPointers[pin] = inBuffers[pin].data() + start;
            for (std::size_t pin = 0; pin < outputs; ++pin) outPointers[pin] = outBuffers[pin].data() + start;
            const auto count = static_cast<VstInt32>(std::min(block, frames - start));
            effect->processReplacing(effect, inPointers.data(), outPointers.data(), count);
        }

        if (outputs == 2) {
            joinStereo(outBuffers[0].data(), outBuffers[1].data(), interleavedOut.data(), frames);
        } else {
            for (std::size_t pin = 0; pin < outputs; ++pin)
                joinChannel(outBuffers[pin].data(), outputs, pin, interleavedOut.data(), frames);
        }
        if (settings.clipLimit > 0.0f) {
            result.notNumbers += silenceNotNumbers(interleavedOut.data(), frames * outputs);
            result.clippedSamples +=
                countClipped(interleavedOut.data(), frames * outputs, settings.clipLimit);
        }
        if (settings.frameLimit > 0 && result.framesWritten + total > settings.frameLimit) {
            throw ToolError("cannot write " + output.label() + ": the render goes on past " +
                            std::to_string(settings.frameLimit) + " frames, and " +
                            settings.frameLimitText +
                            "; name a type without that limit (w64, caf, rf64, flac)");
        }
        if (sf_writef_float(output.handle(), interleavedOut.data(), total) != total) {
            output.throwWriteError();
        }
        result.framesWritten += total;
        if (progress) progress(result.framesWritten);
    }
    // A failed read ends a decoder's data as its end would: the render is not the whole input.
    if (input.readError() != 0) {
        throw ToolError("cannot read " + input.label() + ": " + std::strerror(input.readError()));
    }
    if (sf_error(input.handle()) != SF_ERR_NO_ERROR) {
        throw ToolError("cannot read " + input.label() + ": " +
                        libraryReason(sf_strerror(input.handle()), "the audio library could not decode it"));
    }
    return result;
}
