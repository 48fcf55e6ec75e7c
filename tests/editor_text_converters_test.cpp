// The read-out texts: units, fixed decimals, and the rounding of exact halves away from zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "editor/text_converters.h"

namespace {

using Converter = void (*)(float, char*);

struct NamedConverter {
    const char* name;
    Converter convert;
};

const NamedConverter kConverters[] = {
    {"percent", percentStringConvert},
    {"delay", delayStringConvert},
    {"depth", depthStringConvert},
    {"rate", rateStringConvert},
};

// The read-out hands over a 256-byte buffer holding an empty string.
std::string convert(Converter converter, float value) {
    char text[256] = "";
    converter(value, text);
    return text;
}

}  // namespace

TEST(ReadoutText, ShowsEachQuantityWithItsUnitAndDecimals) {
    struct Case {
        Converter convert;
        float value;
        const char* text;
    };
    const Case cases[] = {
        // The "Init" program.
        {percentStringConvert, 0.25f, "25.0%"},
        {percentStringConvert, 0.5f, "50.0%"},
        {delayStringConvert, 0.5f, "30.0ms"},
        {rateStringConvert, 0.3f, "3.18Hz"},  // 3.1750001162...: above the half anyway
        {rateStringConvert, 0.5f, "5.13Hz"},  // exactly 5.125
        {depthStringConvert, 0.5f, "14.0ms"},
        // Both ends of the range.
        {percentStringConvert, 0.0f, "0.0%"},
        {delayStringConvert, 0.0f, "15.0ms"},
        {depthStringConvert, 0.0f, "0.0ms"},
        {rateStringConvert, 0.0f, "0.25Hz"},
        {percentStringConvert, 1.0f, "100.0%"},
        {delayStringConvert, 1.0f, "45.0ms"},
        {depthStringConvert, 1.0f, "28.0ms"},
        {rateStringConvert, 1.0f, "10.00Hz"},
        // Exact values and exact halves.
        {delayStringConvert, 0.25f, "22.5ms"},
        {rateStringConvert, 0.25f, "2.69Hz"},   // 2.6875
        {rateStringConvert, 0.75f, "7.56Hz"},   // 7.5625
        {depthStringConvert, 0.125f, "3.5ms"},
        {depthStringConvert, 0.0625f, "1.8ms"},  // 1.75
        // A carry through every digit.
        {percentStringConvert, 0.9999995f, "100.0%"},
        {rateStringConvert, 0.99999994f, "10.00Hz"},
        // No clamping, and a minus sign only for a result below zero.
        {percentStringConvert, 2.0f, "200.0%"},
        {percentStringConvert, -0.25f, "-25.0%"},
        {rateStringConvert, -0.5f, "-4.63Hz"},  // -4.625: away from zero
        {delayStringConvert, -1.0f, "-15.0ms"},
        {depthStringConvert, -0.0f, "0.0ms"},
        {percentStringConvert, -0.0f, "0.0%"},
        {percentStringConvert, -0.0001f, "-0.0%"},
        {delayStringConvert, -0.5f, "0.0ms"},
        {percentStringConvert, 1e-30f, "0.0%"},
        {percentStringConvert, std::numeric_limits<float>::denorm_min(), "0.0%"},
        // Only 17 significant digits show: 2^60 x 100 is 115292150460684697600 exactly.
        {percentStringConvert, 1152921504606846976.0f, "115292150460684700000.0%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.convert, c.value), c.text) << "value " << c.value;
    }
}

TEST(ReadoutText, StaysShortForEveryFiniteExtreme) {
    const float max = std::numeric_limits<float>::max();
    EXPECT_EQ(convert(percentStringConvert, max), "34028234663852886" + std::string(24, '0') + ".0%");
    EXPECT_EQ(convert(rateStringConvert, -max), "-33177528797256564" + std::string(23, '0') + ".00Hz");

    const float extremes[] = {max, -max, std::numeric_limits<float>::min(), -1e20f, 1e38f};
    for (const NamedConverter& converter : kConverters) {
        for (float value : extremes) {
            char text[256];
            std::memset(text, 'x', sizeof text);
            converter.convert(value, text);
            const std::size_t length = strnlen(text, sizeof text);
            EXPECT_LT(length, kReadoutTextCapacity) << converter.name << " " << value;
        }
    }
}

TEST(ReadoutText, ShowsADashForValuesThatAreNotNumbers) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float value : values) {
        EXPECT_EQ(convert(percentStringConvert, value), "--%") << value;
        EXPECT_EQ(convert(delayStringConvert, value), "--ms") << value;
        EXPECT_EQ(convert(depthStringConvert, value), "--ms") << value;
        EXPECT_EQ(convert(rateStringConvert, value), "--Hz") << value;
    }
}
