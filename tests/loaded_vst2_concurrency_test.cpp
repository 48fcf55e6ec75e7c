// One instance used from several host threads at once, as real hosts do: the audio thread
// processes blocks while an automation thread moves every parameter and changes programs, and a
// user-interface thread opens, idles and closes the editor and reads the display texts. Run under ThreadSanitizer in
// CI; any data race is reported there.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/guarded_buffer.h"
#include "tests/support/plugin_host.h"
#include "tests/support/validation.h"

using namespace validation;

namespace {

constexpr int kAudioBlocks = 6000;
constexpr std::int32_t kFrames = 128;

struct Counters {
    std::atomic<long> audioBlocks{0};
    std::atomic<long> parameterSets{0};
    std::atomic<long> programChanges{0};
    std::atomic<long> uiRounds{0};
    std::atomic<long> badBlocks{0};
};

void audioThread(PluginInstance& plugin, std::atomic<bool>& done, Counters& counters) {
    AEffect* e = plugin.effect();
    GuardedStereo in(kFrames), out(kFrames);
    for (int b = 0; b < kAudioBlocks; ++b) {
        for (std::int32_t i = 0; i < kFrames; ++i) {
            const std::int64_t position = static_cast<std::int64_t>(b) * kFrames + i;
            in.left[static_cast<std::size_t>(i)] = signalSample(Signal::Sine, position, 0);
            in.right[static_cast<std::size_t>(i)] = signalSample(Signal::Noise, position, 1);
        }
        if (b % 4 == 3) {
            e->process(e, in.channels, out.channels, kFrames);
        } else {
            e->processReplacing(e, in.channels, out.channels, kFrames);
        }
        const ChorusEffect& state = plugin.state();
        const std::int32_t read = state.getReadPosition();
        const std::int32_t write = state.getWritePosition();
        const std::int32_t length = state.getRingLength();
        const bool inside = read >= 0 && read < length && write >= 0 && write < length;
        if (!inside || !in.guardsIntact() || !out.guardsIntact() ||
            !allFinite(out.left.data(), kFrames) || !allFinite(out.right.data(), kFrames)) {
            counters.badBlocks.fetch_add(1);
        }
        counters.audioBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    done.store(true);
}

// Host automation playback: every parameter, in range, and a program change now and then.
void automationThread(PluginInstance& plugin, const std::atomic<bool>& done, Counters& counters) {
    std::uint32_t step = 0;
    while (!done.load()) {
        for (int index = 0; index < 9; ++index) {
            const float value = static_cast<float>((step * 7 + static_cast<std::uint32_t>(index) * 13) % 101) / 100.0f;
            plugin.setParameter(index, value);
            counters.parameterSets.fetch_add(1, std::memory_order_relaxed);
        }
        if (step % 16 == 0) {
            plugin.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(step / 16 % 16));
            counters.programChanges.fetch_add(1, std::memory_order_relaxed);
        }
        ++step;
    }
}

// The host's user-interface thread: opens the editor (a null parent keeps its frame in memory),
// idles it while reading what the host shows, and closes it again, in a loop.
void userInterfaceThread(PluginInstance& plugin, const std::atomic<bool>& done, Counters& counters) {
    char text[64];
    while (!done.load()) {
        ERect* rect = nullptr;
        plugin.dispatch(effEditGetRect, 0, 0, &rect);
        plugin.dispatch(effEditOpen, 0, 0, nullptr);
        for (int round = 0; round < 4; ++round) {
            for (int index = 0; index < 9; ++index) {
                plugin.dispatch(effGetParamDisplay, index, 0, text);
                (void)plugin.getParameter(index);
            }
            plugin.dispatch(effGetProgram);
            plugin.dispatch(effEditIdle);
        }
        plugin.dispatch(effEditClose);
        counters.uiRounds.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

TEST(Concurrency, AudioAutomationAndUserInterfaceThreadsTogether) {
    PluginInstance plugin;
    plugin.start(48000.0f, kFrames);
    std::atomic<bool> done{false};
    Counters counters;

    std::vector<std::thread> threads;
    threads.emplace_back(automationThread, std::ref(plugin), std::cref(done), std::ref(counters));
    threads.emplace_back(userInterfaceThread, std::ref(plugin), std::cref(done), std::ref(counters));
    threads.emplace_back(audioThread, std::ref(plugin), std::ref(done), std::ref(counters));
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(counters.badBlocks.load(), 0);
    EXPECT_EQ(counters.audioBlocks.load(), kAudioBlocks);
    // Quiet again: one more block, then the write position leads by the delay last set.
    std::vector<float> in(kFrames, 0.0f), outL, outR;
    plugin.processReplacing(in, in, outL, outR);
    EXPECT_TRUE(positionsConsistent(plugin.state(), plugin.getParameter("Delay")));

    std::cout << "concurrency: " << counters.audioBlocks << " audio blocks, " << counters.parameterSets
              << " parameter sets, " << counters.programChanges << " program changes, "
              << counters.uiRounds << " editor open/close rounds\n";
    RecordProperty("audio_blocks", std::to_string(counters.audioBlocks.load()));
    RecordProperty("parameter_sets", std::to_string(counters.parameterSets.load()));
    RecordProperty("program_changes", std::to_string(counters.programChanges.load()));
    RecordProperty("editor_rounds", std::to_string(counters.uiRounds.load()));
}

// A Delay change lands while the audio thread commits a block's positions. Short blocks make that
// moment frequent; each round ends quiet, and the write position must then lead by the delay set
// last, not by that delay plus or minus a block.
TEST(Concurrency, DelayChangesDuringBlocksKeepTheirDelay) {
    constexpr int kRounds = 300;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        PluginInstance plugin;
        GuardedStereo in(4), out(4);
        AEffect* e = plugin.effect();
        std::atomic<bool> started{false}, stop{false};
        std::thread audio([&] {
            started.store(true);
            while (!stop.load()) e->processReplacing(e, in.channels, out.channels, 1 + round % 4);
        });
        while (!started.load()) {
        }
        for (int i = 0; i < 200; ++i) plugin.setParameter("Delay", i % 2 ? 0.2f : 0.8f);
        stop.store(true);
        audio.join();
        e->processReplacing(e, in.channels, out.channels, 1);
        if (!positionsConsistent(plugin.state(), 0.2f)) ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << kRounds << " rounds";
}
