// The editor at each of its scales, through the loaded plug-in and drawn in memory: the window's
// size as the host sees it, the picture made of the generator's bitmaps for that scale, clicks
// and drags at scaled positions reaching the host as at scale 1, and text that grows with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "editor/chorus_editor.h"
#include "tests/support/plugin_host.h"

namespace {

// Views in the order the editor adds them.
constexpr int kFirstKnob = 0, kFirstSwitch = 6, kFirstDisplay = 9, kAboutView = 15, kViewCount = 16;

// The scale-1 layout, written out here rather than taken from the editor's own table.
const CRect kKnobs[6] = {{27, 113, 63, 149},  {94, 114, 130, 150}, {138, 114, 174, 150},
                         {182, 114, 218, 150}, {225, 114, 261, 150}, {269, 114, 305, 150}};
const CRect kLeds[3] = {{16, 22, 28, 32}, {70, 70, 82, 80}, {139, 70, 151, 80}};
const CRect kReadouts[6] = {{173, 27, 211, 44}, {214, 27, 252, 44}, {255, 27, 293, 44},
                            {173, 45, 211, 62}, {214, 45, 252, 62}, {255, 45, 293, 62}};

std::int32_t at(std::int32_t v, double s) { return static_cast<std::int32_t>(std::floor(v * s + 0.5)); }
CRect at(const CRect& r, double s) { return {at(r.left, s), at(r.top, s), at(r.right, s), at(r.bottom, s)}; }
CPoint centreOf(const CRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class EditorScale : public testing::TestWithParam<double> {
protected:
    void SetUp() override {
        // Only what a test asks for may choose the scale: no user setting, and a desktop at 1
        // whatever the display's own resources say.
        unsetenv("PEKTCHORUS_UI_SCALE");
        setenv("GDK_SCALE", "1", 1);
    }
    void TearDown() override {
        unsetenv("PEKTCHORUS_UI_SCALE");
        unsetenv("GDK_SCALE");
    }

    double scale() const { return GetParam(); }
    ChorusEditor* editor() {
        return static_cast<ChorusEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());
    }
    CFrame* frame() { return editor()->getFrame(); }
    // As a host that announces its scale does.
    VstIntPtr announce(float factor) {
        return plugin.dispatch(effVendorSpecific, kVendorIndexPreS, kVendorValueAeCs, nullptr, factor);
    }
    std::vector<int> rect() {
        ERect* r = nullptr;
        EXPECT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &r), 1);
        if (!r) return {};
        return {r->top, r->left, r->bottom, r->right};
    }
    void open() {
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, nullptr), 1);
        ASSERT_NE(frame(), nullptr);
        ASSERT_EQ(frame()->getNbViews(), kViewCount);
        plugin.dispatch(effEditIdle);
    }
    void close() { plugin.dispatch(effEditClose); }
    void press(CPoint where, std::int32_t buttons = kLButton) {
        frame()->onMouseDown(where, buttons);
        frame()->onMouseUp(where, buttons);
    }
    // The box around the pixels of a rectangle that are nearer the ink's colour than the
    // paper's: the glyphs without their faint edges.
    CRect inkBox(const CRect& r, CColor paper, CColor ink) {
        const auto distance = [](CPixel p, CColor c) {
            return std::abs(int((p >> 16) & 0xff) - c.red) + std::abs(int((p >> 8) & 0xff) - c.green) +
                   std::abs(int(p & 0xff) - c.blue);
        };
        CRect box{r.right, r.bottom, r.left, r.top};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (distance(frame()->getPixel(x, y), ink) < distance(frame()->getPixel(x, y), paper))
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
        return box;
    }

    PluginInstance plugin;
};

TEST_P(EditorScale, WindowHasTheScaledSizeBeforeAndAfterOpenAndTheHostNeedsNoResize) {
    const std::vector<int> size{0, 0, at(200, scale()), at(340, scale())};
    EXPECT_EQ(announce(static_cast<float>(scale())), 1);
    EXPECT_EQ(rect(), size);
    open();
    EXPECT_EQ(editor()->getScale(), scale());
    EXPECT_EQ(frame()->getWidth(), size[3]);
    EXPECT_EQ(frame()->getHeight(), size[2]);
    EXPECT_EQ(rect(), size);
    EXPECT_TRUE(plugin.host().callsWith(audioMasterSizeWindow).empty()) << "the host had the size already";
    close();
    EXPECT_EQ(rect(), size);
}

TEST_P(EditorScale, ScaleAnnouncedAfterTheHostSizedItsWindowIsReportedOnOpen) {
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 200, 340}));
    announce(static_cast<float>(scale()));
    open();
    const auto resizes = plugin.host().callsWith(audioMasterSizeWindow);
    if (scale() == 1.0) {
        EXPECT_TRUE(resizes.empty());
    } else {
        ASSERT_EQ(resizes.size(), 1u);
        EXPECT_EQ(resizes[0].index, at(340, scale()));
        EXPECT_EQ(resizes[0].value, at(200, scale()));
    }
    // Once per open: a new announcement waits for the next one.
    announce(scale() == 1.0 ? 2.0f : 1.0f);
    EXPECT_EQ(frame()->getWidth(), at(340, scale()));
    close();
}

TEST_P(EditorScale, PictureIsMadeOfTheGeneratorsBitmapsForThatScale) {
    const double s = scale();
    announce(static_cast<float>(s));
    plugin.setParameter("Voices", 1.0f);  // Voices on: every knob shows the lit handle
    open();
    const CBitmap* panel = frame()->getBackground();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->getWidth(), at(340, s));
    ASSERT_EQ(panel->getHeight(), at(200, s));

    // Everywhere but the controls the window is the panel bitmap.
    std::vector<CRect> controls;
    for (const CRect& r : kKnobs) controls.push_back(at(r, s));
    for (const CRect& r : kLeds) controls.push_back(at(r, s));
    for (const CRect& r : kReadouts) controls.push_back(at(r, s));
    int outside = 0, differing = 0;
    for (int y = 0; y < frame()->getHeight(); ++y) {
        for (int x = 0; x < frame()->getWidth(); ++x) {
            bool covered = false;
            for (const CRect& r : controls) covered = covered || r.pointInside({x, y});
            if (covered) continue;
            ++outside;
            differing += frame()->getPixel(x, y) != panel->pixelAt(x, y);
        }
    }
    EXPECT_GT(outside, at(340, s) * at(200, s) / 2);
    EXPECT_EQ(differing, 0);

    // Each LED shows one frame of the strip for that scale, as large as the scaled rectangle.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "LED " << i);
        auto* led = static_cast<COnOffButton*>(frame()->getView(kFirstSwitch + i));
        const CRect r = at(kLeds[i], s);
        ASSERT_EQ(led->getViewSize(), r);
        const CBitmap* strip = led->getBackground();
        ASSERT_EQ(strip->getWidth(), r.width());
        ASSERT_EQ(strip->getHeight(), 2 * r.height());
        const int frameTop = led->getValue() != 0.0f ? r.height() : 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                ASSERT_EQ(frame()->getPixel(r.left + x, r.top + y), strip->pixelAt(x, frameTop + y));
    }

    // Each knob is its patch of the panel with the handle dot on the scaled orbit: 14 pixels from
    // the centre at scale 1.
    const CBitmap* handle = editor()->getHandleLit();
    ASSERT_EQ(handle->getWidth(), at(4, s));
    for (int tag = 0; tag < 6; ++tag) {
        SCOPED_TRACE(testing::Message() << "knob " << tag);
        const CRect r = at(kKnobs[tag], s);
        ASSERT_EQ(frame()->getView(kFirstKnob + tag)->getViewSize(), r);
        double sumX = 0, sumY = 0;
        int dot = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (frame()->getPixel(x, y) == panel->pixelAt(x, y)) continue;
                ++dot;
                sumX += x + 0.5;
                sumY += y + 0.5;
            }
        }
        ASSERT_GT(dot, 0);
        EXPECT_LE(dot, handle->getWidth() * handle->getHeight());
        const double orbit = std::hypot(sumX / dot - (r.left + r.right) / 2.0, sumY / dot - (r.top + r.bottom) / 2.0);
        EXPECT_NEAR(orbit, 14 * s, 0.75);
    }
    close();
}

TEST_P(EditorScale, ClicksAndDragsAtScaledPositionsReachTheHostAsAtScale1) {
    const double s = scale();
    announce(static_cast<float>(s));
    open();
    // Each LED, clicked in its middle, toggles its parameter and tells the host once.
    for (int tag = 6; tag <= 8; ++tag) {
        SCOPED_TRACE(testing::Message() << "LED " << tag);
        plugin.host().clearCalls();
        const float before = plugin.getParameter(tag);
        press(centreOf(at(kLeds[tag - 6], s)));
        EXPECT_EQ(plugin.getParameter(tag), 1.0f - before);
        const auto automation = plugin.host().callsWith(audioMasterAutomate);
        ASSERT_EQ(automation.size(), 1u);
        EXPECT_EQ(automation[0].index, tag);
        EXPECT_EQ(automation[0].opt, 1.0f - before);
    }
    // A drag of 40 scale-1 pixels, up and to the right, moves each knob by 0.2 of its range.
    for (int tag = 0; tag < 6; ++tag) {
        SCOPED_TRACE(testing::Message() << "knob " << tag);
        plugin.setParameter(tag, 0.3f);
        plugin.host().clearCalls();
        const CPoint centre = centreOf(at(kKnobs[tag], s));
        const CPoint end{centre.h + at(10, s), centre.v - at(30, s)};
        frame()->onMouseDown(centre, kLButton);
        frame()->onMouseMoved(end, kLButton);
        frame()->onMouseUp(end, 0);
        EXPECT_NEAR(plugin.getParameter(tag), 0.5f, 1e-5f);
        const auto calls = plugin.host().calls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(plugin.host().callsWith(audioMasterBeginEdit).size(), 1u);
        EXPECT_EQ(plugin.host().callsWith(audioMasterEndEdit).size(), 1u);
        const auto automation = plugin.host().callsWith(audioMasterAutomate);
        ASSERT_FALSE(automation.empty());
        EXPECT_EQ(automation.back().index, tag);
        EXPECT_EQ(automation.back().opt, plugin.getParameter(tag));
    }
    // The title opens the about picture over the read-outs, as large as the panel it covers.
    press(centreOf(at(CRect{55, 11, 150, 60}, s)));
    CControl* about = frame()->getView(kAboutView);
    EXPECT_EQ(about->getValue(), 1.0f);
    EXPECT_EQ(about->getDrawRect(), at(CRect{167, 25, 295, 65}, s));
    press(centreOf(about->getDrawRect()));
    EXPECT_EQ(about->getValue(), 0.0f);
    close();
}

TEST_P(EditorScale, ReadoutTextGrowsWithTheScale) {
    // The same text at scale 1 and at the scale under test: its ink is s times as tall and wide.
    plugin.setParameter("Rate1", 0.5f);  // "5.13Hz"
    open();
    const CRect small = inkBox(kReadouts[3], ChorusEditor::panelColor, ChorusEditor::readoutTextColor);
    close();
    announce(static_cast<float>(scale()));
    open();
    const CRect large = inkBox(at(kReadouts[3], scale()), ChorusEditor::panelColor, ChorusEditor::readoutTextColor);
    close();
    ASSERT_FALSE(small.isEmpty());
    ASSERT_FALSE(large.isEmpty());
    EXPECT_NEAR(large.height(), small.height() * scale(), 1.0);
    EXPECT_NEAR(large.width(), small.width() * scale(), 0.1 * large.width());
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorScale, testing::Values(1.0, 1.5, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return info.param == 1.0 ? "x1" : info.param == 1.5 ? "x1_5" : "x2";
                         });

class EditorScaleChoice : public EditorScale {};

TEST_F(EditorScaleChoice, UserSettingBeatsTheHostAndBadAnnouncementsAreRefused) {
    setenv("PEKTCHORUS_UI_SCALE", "1.5", 1);
    EXPECT_EQ(announce(2.0f), 1);
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 300, 510}));
    open();
    EXPECT_EQ(frame()->getWidth(), 510);
    close();
    unsetenv("PEKTCHORUS_UI_SCALE");
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 400, 680})) << "the host's 2 again";

    // Nothing usable, and other vendors' codes: refused, the last good scale kept.
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(announce(bad), 0) << bad;
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, kVendorIndexPreS, 0, nullptr, 1.5f), 0);
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, 0, kVendorValueAeCs, nullptr, 1.5f), 0);
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 400, 680}));
}

TEST_F(EditorScaleChoice, AnnouncementsPastTheLargestScaleGiveTheLargest) {
    const std::vector<int> largest{0, 0, 400, 680};
    for (float huge : {3.0f, 1000.0f, 1e30f, std::numeric_limits<float>::max()}) {
        announce(1.0f);
        EXPECT_EQ(announce(huge), 1) << huge;
        EXPECT_EQ(rect(), largest) << huge;
    }
}

TEST_F(EditorScaleChoice, DesktopScaleCountsForWindowsOnTheDesktopOnly) {
    setenv("GDK_SCALE", "2", 1);
    // A host sizes its window for a window on the desktop...
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 400, 680}));
    // ...but a frame drawn in memory is not on it: scale 1, and the host hears of the change.
    open();
    EXPECT_EQ(frame()->getWidth(), 340);
    const auto resizes = plugin.host().callsWith(audioMasterSizeWindow);
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0].index, 340);
    EXPECT_EQ(resizes[0].value, 200);
    close();
    // The host's announced scale comes before the desktop's.
    announce(1.5f);
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 300, 510}));
}

}  // namespace
