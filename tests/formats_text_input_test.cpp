// Typed texts back to normalised values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/parameter_display.h"
#include "dsp/parameter_table.h"
#include "formats/adapter/parameter_text_input.h"

namespace {

std::string display(ParameterIndex index, float value) {
    char text[kParameterTextCapacity] = "";
    parameterDisplayText(index, value, text);
    return text;
}

}  // namespace

TEST(ClapTextInput, EveryDisplayedTextComesBackAsAValueShownTheSame) {
    const float values[] = {0.0f, 0.001f, 0.25f, 0.3f, 0.5f, 0.7f, std::nextafter(0.7f, 0.0f), 0.999f, 1.0f};
    for (ParameterIndex index : {kMix, kSpread, kDelay, kRate1, kRate2, kDepth}) {
        for (float value : values) {
            const std::string text = display(index, value);
            const std::optional<float> back = parameterValueFromText(index, text.c_str());
            ASSERT_TRUE(back) << index << " " << text;
            EXPECT_EQ(display(index, *back), text) << index << " " << value;
            EXPECT_NEAR(*back, value, 1e-5) << index << " " << text;
        }
    }
}

TEST(ClapTextInput, TypedTexts) {
    struct Case {
        ParameterIndex index;
        const char* text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {kSpread, "50", 0.5f},
        {kSpread, " 50 ", 0.5f},
        {kDelay, "45 ms", 1.0f},
        {kDelay, "15MS", 0.0f},
        {kRate1, "+0.25", 0.0f},
        {kDelay, "14.9", std::nullopt},   // below the range
        {kSpread, "100.1", std::nullopt}, // above it
        {kSpread, "50,0", std::nullopt},  // a decimal comma is not read as a point
        {kMix, "half", std::nullopt},
        {kMix, "", std::nullopt},
        {kDelay, "30 Hz", std::nullopt},  // another parameter's label
        {kBypass, "yes", 1.0f},
        {kBypass, "NO", 0.0f},
        {kVoices, "4", 1.0f},
        {kVoices, "2", 0.0f},
        {kVoices, "3", std::nullopt},
        {kStereoVoices, "maybe", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<float> value = parameterValueFromText(c.index, c.text);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_NEAR(*value, *c.value, 1e-6) << c.text;
        }
    }
    EXPECT_FALSE(parameterValueFromText(kNumParameters, "1"));
    EXPECT_FALSE(parameterValueFromText(kMix, nullptr));
}
