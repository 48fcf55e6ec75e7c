// How much of the audio thread's stack one block takes: hosts run plug-ins on threads with small
// stacks. Blocks of every path, input kind and voice count run on a thread whose stack was
// painted beforehand; the stretch the block overwrote is its use, driver and engine together.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/chorus_effect.h"
#include "dsp/voice_engine.h"
#include "tests/support/test_random.h"

namespace {

// The bound voice_engine.h states for one block, from processReplacing down.
constexpr std::size_t kStackBound = 80 * 1024;

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

struct Blocks {
    ChorusEffect* effect;
    int frames;
};

void* runBlocks(void* argument) {
    const auto& blocks = *static_cast<const Blocks*>(argument);
    std::vector<float> inL(blocks.frames), inR(blocks.frames), outL(blocks.frames),
        outR(blocks.frames);
    TestRandom r(3);
    for (int i = 0; i < blocks.frames; ++i) {
        inL[i] = r.unit() - 0.5f;
        inR[i] = r.unit() - 0.5f;
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int b = 0; b < 4; ++b) {
        // A Depth ramp in every other block, so the kernels run their ramped pieces too.
        blocks.effect->setParameter(5, b % 2 ? 1.0f : 0.37f);
        blocks.effect->processReplacing(in, out, blocks.frames);
    }
    return nullptr;
}

// Bytes of the painted stack that `run` overwrote, counted from the lowest one to the top.
std::size_t stackUse(void* (*run)(void*), void* argument) {
    constexpr std::size_t kStack = 1024 * 1024;
    constexpr std::uint8_t kPaint = 0xa5;
    std::vector<std::uint8_t> stack(kStack, kPaint);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack.data(), stack.size());
    pthread_t thread;
    if (pthread_create(&thread, &attributes, run, argument) != 0) return kStack;
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    std::size_t untouched = 0;
    while (untouched < kStack && stack[untouched] == kPaint) ++untouched;
    return kStack - untouched;
}

void* nothing(void*) { return nullptr; }

TEST(EngineStack, OneBlockStaysWithinItsBound) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer builds give every frame redzones; the bound is the release build's";
#endif
    const std::size_t threadItself = stackUse(nothing, nullptr);
    for (EnginePath path :
         {EnginePath::PerSample, EnginePath::Sse2, EnginePath::Avx2, EnginePath::Avx512}) {
        if (!enginePathAvailable(path)) continue;
        for (bool stereo : {true, false}) {
            for (bool four : {true, false}) {
                ChorusEffect effect(quietHost);
                effect.setEnginePath(path);
                effect.setParameter(8, stereo ? 1.0f : 0.0f);
                effect.setParameter(7, four ? 1.0f : 0.0f);
                Blocks blocks{&effect, 1024};
                const std::size_t use = stackUse(runBlocks, &blocks) - threadItself;
                EXPECT_LE(use, kStackBound) << enginePathName(path) << (stereo ? " stereo" : " mono")
                                            << (four ? " 4" : " 2") << " voices";
            }
        }
    }
}

}  // namespace
