// Which scale the editor is drawn at: the order of the three requests, rounding to the supported
// steps, and reading the user's, the desktop's and the X resources' texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "editor/editor_scale.h"
#include "host/gui/desktop_scale.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EditorScale, FirstRequestThatAsksWinsRoundedToASupportedStep) {
    struct Case {
        double user, host, desktop, expected;
    };
    const Case cases[] = {
        {0, 0, 0, 1.0},          // nobody asks
        {0, 0, 2, 2.0},          // the desktop
        {0, 1.5, 2, 1.5},        // the host before the desktop
        {2, 1.5, 1, 2.0},        // the user before everyone
        {1, 2, 2, 1.0},          // the user's 1 is a request too
        {-1, kNaN, 2, 2.0},      // what asks for nothing is passed over
        {-kInf, 0, 1.5, 1.5},
        {0, 1.25, 0, 1.0},       // halfway: the smaller step
        {0, 1.26, 0, 1.5},
        {0, 1.75, 0, 1.5},
        {0, 1.8, 0, 2.0},
        {0, 3, 0, 2.0},          // past the largest step, however far
        {0, 1000, 0, 2.0},
        {0, 1e15, 0, 2.0},
        {0, 1e30, 0, 2.0},       // as far from 1 as from 2 in a double
        {0, 3.4e38, 0, 2.0},     // the largest float a host can announce
        {0, kInf, 0, 2.0},
        {kInf, 0, 1.5, 2.0},
        {0, 1e-30, 0, 1.0},
        {0, 0.5, 0, 1.0},        // below the smallest
        {0, 0, 144.0 / 96, 1.5}, // Xft.dpi 144
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " " << c.host << " " << c.desktop);
        EXPECT_EQ(chooseScale(c.user, c.host, c.desktop).factor, c.expected);
    }
}

TEST(EditorScale, EachStepHasItsOwnBitmapsAndWholePixelSizes) {
    for (const layout::Scale& s : layout::kScales) {
        SCOPED_TRACE(s.factor);
        EXPECT_EQ(&chooseScale(s.factor, 0, 0), &s);
        EXPECT_EQ(layout::scaled(layout::kWidth, s.factor), std::lround(340 * s.factor));
        EXPECT_EQ(layout::scaled(layout::kHeight, s.factor), std::lround(200 * s.factor));
        // The LED strip's two frames stay the same height at every scale.
        EXPECT_EQ(layout::scaled(2 * layout::kLedHeight, s.factor), 2 * layout::scaled(layout::kLedHeight, s.factor));
    }
    EXPECT_EQ(layout::kScales[0].factor, 1.0);
    EXPECT_EQ(layout::kScales[0].idOffset, 0);
}

TEST(DesktopScale, ReadsNumbersAndTheXftDpiResource) {
    struct Case {
        const char* text;
        double number;
    };
    const Case numbers[] = {{"2", 2.0},   {"1.5", 1.5}, {" 2 ", 2.0}, {"2\n", 2.0}, {"", 0.0}, {"x", 0.0},
                            {"2x", 0.0},  {"0", 0.0},   {"-2", 0.0},  {"nan", 0.0}, {"inf", 0.0}};
    for (const Case& c : numbers) EXPECT_EQ(parseScaleText(c.text), c.number) << "'" << c.text << "'";
    EXPECT_EQ(parseScaleText(nullptr), 0.0);

    const Case resources[] = {
        {"Xft.dpi:\t192\n", 2.0},
        {"Xcursor.size:\t24\nXft.dpi:\t144\nXft.antialias:\t1\n", 1.5},
        {"Xft.dpi:\t96", 1.0},                  // no line end after the last line
        {"Xft.antialias:\t1\n", 0.0},           // not there
        {"Xft.dpi:\tbig\n", 0.0},               // not a number
        {"XXft.dpi:\t192\n", 0.0},              // another name
        {"Xft.dpi:\t0\n", 0.0},
        {"", 0.0},
    };
    for (const Case& c : resources) EXPECT_EQ(scaleFromXResources(c.text), c.number) << c.text;
    EXPECT_EQ(scaleFromXResources(nullptr), 0.0);
}

// The bytes a settings manager publishes: settings of integer, string and colour type, in either
// byte order.
class XSettingsBytes {
public:
    explicit XSettingsBytes(bool bigEndian = false) : big(bigEndian) {
        bytes = {static_cast<unsigned char>(big ? 1 : 0), 0, 0, 0};
        card32(7);  // serial
        card32(0);  // count, set as settings are added
    }
    XSettingsBytes& integer(const std::string& name, std::int32_t value) {
        header(0, name);
        card32(static_cast<std::uint32_t>(value));
        return *this;
    }
    XSettingsBytes& string(const std::string& name, const std::string& value) {
        header(1, name);
        card32(static_cast<std::uint32_t>(value.size()));
        padded(value);
        return *this;
    }
    XSettingsBytes& colour(const std::string& name) {
        header(2, name);
        bytes.insert(bytes.end(), 8, 0xff);
        return *this;
    }
    XSettingsBytes& type(unsigned char t, const std::string& name) {
        header(t, name);
        card32(0);
        return *this;
    }
    // The count the header claims, whatever follows.
    XSettingsBytes& claim(std::uint32_t n) {
        count = n;
        return *this;
    }
    std::vector<unsigned char> done() {
        std::vector<unsigned char> out = bytes;
        for (int i = 0; i < 4; ++i)
            out[8 + i] = static_cast<unsigned char>(count >> (big ? 8 * (3 - i) : 8 * i));
        return out;
    }

private:
    void card16(unsigned v) {
        bytes.push_back(static_cast<unsigned char>(big ? v >> 8 : v));
        bytes.push_back(static_cast<unsigned char>(big ? v : v >> 8));
    }
    void card32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (big ? 8 * (3 - i) : 8 * i)));
    }
    void padded(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4) bytes.push_back(0);
    }
    void header(unsigned char t, const std::string& name) {
        bytes.push_back(t);
        bytes.push_back(0);
        card16(static_cast<unsigned>(name.size()));
        padded(name);
        card32(3);  // last change
        ++count;
    }

    bool big;
    std::vector<unsigned char> bytes;
    std::uint32_t count = 0;
};

TEST(DesktopScale, ReadsTheScaleADesktopPublishesInEitherByteOrder) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "most significant byte first" : "least significant byte first");
        const auto bytes = XSettingsBytes(big)
                               .string("Net/ThemeName", "Adwaita")
                               .colour("Gtk/ColorPalette")
                               .integer("Xft/DPI", 147456)
                               .integer("Gdk/WindowScalingFactor", 2)
                               .integer("Gdk/UnscaledDPI", 98304)
                               .done();
        const XSettingsScale read = scaleFromXSettings(bytes.data(), bytes.size());
        EXPECT_EQ(read.windowScalingFactor, 2);
        EXPECT_EQ(read.xftDpi, 144.0);
    }
}

TEST(DesktopScale, MalformedSettingsGiveWhatWasReadBeforeTheFault) {
    const auto whole = XSettingsBytes().integer("Xft/DPI", 196608).integer("Gdk/WindowScalingFactor", 2).done();
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int factor;
        double dpi;
    };
    const Case cases[] = {
        {"whole", whole, 2, 192.0},
        {"cut inside the second value", {whole.begin(), whole.end() - 2}, 0, 192.0},
        {"cut inside the header", {whole.begin(), whole.begin() + 6}, 0, 0.0},
        {"empty", {}, 0, 0.0},
        {"unknown byte order", [&] { auto b = whole; b[0] = 7; return b; }(), 0, 0.0},
        {"more settings claimed than sent", XSettingsBytes().integer("Gdk/WindowScalingFactor", 2).claim(1000).done(),
         2, 0.0},
        {"an unknown type stops the reading",
         XSettingsBytes().type(9, "Odd/Thing").integer("Gdk/WindowScalingFactor", 2).done(), 0, 0.0},
        {"a string longer than the rest",
         [] {
             auto b = XSettingsBytes().string("Net/ThemeName", "x").integer("Gdk/WindowScalingFactor", 2).done();
             b[12 + 4 + 16 + 4] = 0xff;  // the string's length: past the end
             return b;
         }(),
         0, 0.0},
        {"values that ask for nothing",
         XSettingsBytes().integer("Gdk/WindowScalingFactor", 0).integer("Xft/DPI", -1).done(), 0, 0.0},
        {"another name's value", XSettingsBytes().integer("Gdk/WindowScalingFactorX", 2).done(), 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XSettingsScale read = scaleFromXSettings(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(read.windowScalingFactor, c.factor);
        EXPECT_EQ(read.xftDpi, c.dpi);
    }
    EXPECT_EQ(scaleFromXSettings(nullptr, 100).windowScalingFactor, 0);
}

TEST(DesktopScale, GdkScaleThenThePublishedFactorThenTheTextDpi) {
    struct Case {
        const char* gdkScale;
        XSettingsScale settings;
        const char* resources;
        double expected;
    };
    const Case cases[] = {
        {nullptr, {}, nullptr, 0.0},
        {nullptr, {}, "Xft.dpi:\t192\n", 2.0},
        {nullptr, {2, 0.0}, nullptr, 2.0},
        {nullptr, {2, 96.0}, "Xft.dpi:\t96\n", 2.0},      // a desktop at 200 %
        {nullptr, {1, 0.0}, "Xft.dpi:\t144\n", 1.5},      // 100 % with larger text
        {nullptr, {1, 144.0}, "Xft.dpi:\t96\n", 1.5},     // the published text size first
        {"1", {2, 192.0}, "Xft.dpi:\t192\n", 1.0},        // GDK_SCALE, as GTK takes it
        {"2", {1, 96.0}, nullptr, 2.0},
        {"x", {2, 0.0}, nullptr, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.gdkScale ? c.gdkScale : "-") << " " << c.settings.windowScalingFactor
                                        << " " << c.settings.xftDpi << " " << (c.resources ? c.resources : "-"));
        EXPECT_EQ(desktopScaleFrom(c.gdkScale, c.settings, c.resources), c.expected);
    }
}

TEST(HostUnits, SizesAreDividedByTheHostsPixelsPerUnitRoundedUp) {
    EXPECT_EQ(editorSizeInHostUnits(layout::kScales[0], 1), (HostSize{340, 200}));
    EXPECT_EQ(editorSizeInHostUnits(layout::kScales[2], 2), (HostSize{340, 200}));
    EXPECT_EQ(editorSizeInHostUnits(layout::kScales[1], 2), (HostSize{255, 150}));
    EXPECT_EQ(editorSizeInHostUnits(layout::kScales[2], 3), (HostSize{227, 134}));
    EXPECT_EQ(editorSizeInHostUnits(layout::kScales[0], 0), (HostSize{340, 200}));
}

// A 680 x 400 window; each row: the host's units as assumed, the areas the host makes one after
// another, and what the check asks the host for after each (an empty size: nothing).
TEST(HostUnits, TheAreaTheHostMakesMeasuresItsFactorOnce) {
    struct Case {
        const char* what;
        int assumed;
        std::vector<HostSize> areas;
        std::vector<HostSize> asks;
        int perUnit;
    };
    const HostSize none{};
    const Case cases[] = {
        {"as assumed", 2, {{100, 100}, {680, 400}, {1360, 800}}, {none, none, none}, 2},
        {"twice as assumed", 1, {{1360, 800}, {680, 400}}, {{340, 200}, none}, 2},
        {"three times", 1, {{2040, 1200}, {681, 402}}, {{227, 134}, none}, 3},
        {"pixels where 2 was assumed", 2, {{340, 200}, {680, 400}}, {{680, 400}, none}, 1},
        {"asked back when the host keeps its factor", 1, {{1360, 800}, {340, 200}, {1360, 800}},
         {{340, 200}, {680, 400}, none}, 1},
        {"no whole factor", 1, {{1020, 600}, {1360, 820}, {0, 0}, {1, 1}}, {none, none, none, none}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostUnitsCheck check;
        check.start(680, 400, c.assumed);
        for (std::size_t i = 0; i < c.areas.size(); ++i) {
            const HostSize asked = check.parentSized(c.areas[i].width, c.areas[i].height);
            EXPECT_EQ(asked.width, c.asks[i].width) << i;
            EXPECT_EQ(asked.height, c.asks[i].height) << i;
        }
        EXPECT_EQ(check.pixelsPerUnit(), c.perUnit);
    }
}

}  // namespace
