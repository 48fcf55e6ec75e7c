// The bytes of a saved state: what a save writes and which streams a load refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/adapter/saved_state.h"

namespace {

SavedState sampleState() {
    SavedState state;
    state.program = 11;
    state.values = {0.6f, 0.8f, 0.2f, 0.4f, 0.65f, 0.7f, 1.0f, 0.0f, 1.0f};
    return state;
}

std::vector<std::uint8_t> sampleBytes() {
    const auto bytes = encodeSavedState(sampleState());
    return {bytes.begin(), bytes.end()};
}

void putFloat(std::vector<std::uint8_t>& bytes, std::size_t at, float value) {
    std::memcpy(bytes.data() + at, &value, 4);  // the test machine is little-endian, as the format
}

}  // namespace

TEST(ClapSavedState, LayoutIsTagVersionProgramValues) {
    const std::vector<std::uint8_t> bytes = sampleBytes();
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(std::memcmp(bytes.data(), "PkCh\x01\0\0\0\x0b\0\0\0", 12), 0);
    float mix;
    std::memcpy(&mix, bytes.data() + 12, 4);
    EXPECT_EQ(mix, 0.6f);
}

TEST(ClapSavedState, RoundTripKeepsEveryBit) {
    SavedState state = sampleState();
    state.values[kMix] = std::nextafter(0.7f, 0.0f);
    state.values[kSpread] = 1.0f;
    state.values[kDelay] = 0.0f;
    const auto bytes = encodeSavedState(state);
    const std::optional<SavedState> back = decodeSavedState(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->program, state.program);
    for (std::size_t i = 0; i < state.values.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back->values[i]), std::bit_cast<std::uint32_t>(state.values[i])) << i;
}

TEST(ClapSavedState, MalformedStreamsAreRefused) {
    const auto truncated = [](std::size_t size) {
        std::vector<std::uint8_t> bytes = sampleBytes();
        bytes.resize(size);
        return bytes;
    };
    const auto changed = [](std::size_t at, std::uint8_t byte) {
        std::vector<std::uint8_t> bytes = sampleBytes();
        bytes[at] = byte;
        return bytes;
    };
    const auto withValue = [](ParameterIndex index, float value) {
        std::vector<std::uint8_t> bytes = sampleBytes();
        putFloat(bytes, 12 + 4 * static_cast<std::size_t>(index), value);
        return bytes;
    };
    std::vector<std::uint8_t> longer = sampleBytes();
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"tag only", truncated(4)},
        {"one value short", truncated(44)},
        {"one byte short", truncated(47)},
        {"one byte more", longer},
        {"another tag", changed(0, 'Q')},
        {"version 0", changed(4, 0)},
        {"version 2", changed(4, 2)},
        {"version in a high byte", changed(7, 1)},
        {"program 16", changed(8, 16)},
        {"negative program", changed(11, 0xff)},
        {"value above 1", withValue(kDepth, 1.0000001f)},
        {"negative value", withValue(kMix, -0.25f)},
        {"value not a number", withValue(kRate1, std::numeric_limits<float>::quiet_NaN())},
        {"infinite value", withValue(kBypass, std::numeric_limits<float>::infinity())},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeSavedState(c.bytes)) << c.what;
}
