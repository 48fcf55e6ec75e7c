// The VST 2 layer's own pieces: the numeric display form, bounded text copies, the record layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/fade_table.h"
#include "host/vst2/aeffect.h"
#include "host/vst2/float_to_string.h"
#include "host/vst2/text_copy.h"

TEST(Float2String, EightCharactersWithTheFractionCut) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.25f, "0.250000"},     {0.7f, "0.699999"},       {50.0f, "50.00000"},
        {100.0f, "100.0000"},    {30.0f, "30.00000"},      {3.1750002f, "3.175000"},
        {5.125f, "5.125000"},    {14.0f, "14.00000"},      {0.0f, "0.000000"},
        {1.0f, "1.000000"},      {-0.25f, "-0.25000"},     {-1.5f, "-1.50000"},
        {1234567.0f, "1234567."}, {9999999.0f, "9999999."}, {-9999999.0f, "-9999999."},
    };
    for (const Case& c : cases) {
        char text[32] = "untouched";
        float2string(c.value, text);
        EXPECT_STREQ(text, c.text) << "value " << c.value;
    }
}

TEST(Float2String, LeavesTheTextForValuesItCannotShow) {
    const float values[] = {1e9f, -1e8f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float value : values) {
        char text[32] = "untouched";
        float2string(value, text);
        EXPECT_STREQ(text, "untouched") << value;
    }
}

TEST(CopyText, NeverWritesMoreThanTheCapacity) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    copyText(buffer, "StereoVoices", 5);
    EXPECT_STREQ(buffer, "Ster");
    EXPECT_EQ(buffer[5], 'x');
    copyText(buffer, nullptr, 8);
    EXPECT_STREQ(buffer, "");
    copyText(nullptr, "ignored", 8);  // must not crash
}

TEST(EffectRecord, MagicAndIdentifierPackTheFirstCharacterHighest) {
    EXPECT_EQ(kEffectMagic, 0x56737450);
    EXPECT_EQ(fourCharCode('P', 'k', 'C', 'h'), 0x506b4368);
}

TEST(FadeTable, RaisedCosineFromOneTowardsZero) {
    float table[1024];
    fillFadeTable(table, 1024);
    EXPECT_EQ(table[0], 1.0f);
    EXPECT_EQ(table[512], 0.5f);
    EXPECT_NEAR(table[1023], 0.0000024, 1e-7);
    for (int i = 1; i < 1024; ++i) EXPECT_LT(table[i], table[i - 1]);
}
