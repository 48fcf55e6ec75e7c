// Units and normalised values of the continuous parameters: every unit value the forward scale
// produces comes back as the float it came from (or, where several floats give that one unit
// value, as one of them that gives it too), and other values as the nearest float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "dsp/parameter_table.h"
#include "formats/adapter/float_bits.h"
#include "formats/adapter/parameter_units.h"

namespace {

double exactQuotient(std::int32_t index, float unit) {
    const UnitScale& scale = parameterInfo(index).unit;
    return (static_cast<double>(unit) - scale.offset) / scale.factor;
}

TEST(ParameterUnits, ValuesWrittenAsShortDecimalsComeBackExactly) {
    // What hosts and sessions hold: defaults, thousandths, and a few awkward ones.
    for (std::int32_t index = 0; index < kNumContinuousParameters; ++index) {
        SCOPED_TRACE(parameterInfo(index).name);
        for (int step = 0; step <= 100000; ++step) {
            const float normalised = static_cast<float>(step) / 100000.0f;
            ASSERT_EQ(normalisedFromUnit(index, unitFromNormalised(index, normalised)), normalised) << step;
        }
        for (float normalised : {parameterInfo(index).defaultValue, 0.3f, 0.123456f, 1e-7f, 0.9999f}) {
            EXPECT_EQ(normalisedFromUnit(index, unitFromNormalised(index, normalised)), normalised);
        }
    }
}

TEST(ParameterUnits, EveryProducedUnitValueMapsBackOntoItself) {
    // A stride through every float of 0..1: the way back lands on a float that gives the same
    // unit value; where the float is alone in giving it, on the float itself.
    const std::uint32_t one = floatBits(1.0f);
    for (std::int32_t index = 0; index < kNumContinuousParameters; ++index) {
        SCOPED_TRACE(parameterInfo(index).name);
        int alone = 0;
        for (std::uint32_t bits = 0; bits <= one; bits += 997) {
            const float normalised = floatFromBits(bits);
            const float unit = unitFromNormalised(index, normalised);
            const float back = normalisedFromUnit(index, unit);
            ASSERT_EQ(unitFromNormalised(index, back), unit) << normalised;
            const float below = std::nextafter(normalised, -1.0f), above = std::nextafter(normalised, 2.0f);
            if (unitFromNormalised(index, below) != unit && unitFromNormalised(index, above) != unit) {
                ASSERT_EQ(back, normalised) << normalised;
                ++alone;
            }
        }
        EXPECT_GT(alone, 0);
    }
}

TEST(ParameterUnits, OtherValuesGetTheNearestFloatAndSwitchesPassThrough) {
    struct Case {
        std::int32_t index;
        float unit;
    };
    // Out of range, between produced values, and where the unit scale has no preimage.
    const Case cases[] = {
        {kMix, -10.0f}, {kMix, 150.0f}, {kDelay, 0.0f}, {kDelay, 100.0f}, {kRate1, 0.1f},
        {kRate2, 3.3333333f}, {kDepth, 13.000001f}, {kSpread, 1e-30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << parameterInfo(c.index).name << " " << c.unit);
        const float back = normalisedFromUnit(c.index, c.unit);
        const double exact = exactQuotient(c.index, c.unit);
        if (unitFromNormalised(c.index, back) != c.unit) {
            EXPECT_EQ(back, static_cast<float>(exact));
        }
        EXPECT_LE(std::fabs(back - exact), std::fabs(std::nextafter(back, 2.0f) - back));
    }
    for (std::int32_t index : {kBypass, kVoices, kStereoVoices}) {
        EXPECT_EQ(normalisedFromUnit(index, 0.75f), 0.75f);
        EXPECT_EQ(unitFromNormalised(index, 0.25f), 0.25f);
    }
}

}  // namespace
