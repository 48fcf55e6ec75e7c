// What a CLAP host learns of the built PektChorus.clap: the entry, the factory's one plug-in and
// its descriptor, the extensions, ports, latency, and every parameter fact and text against the
// parameter table and the VST 2 edition's own answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/clap_fixture.h"
#include "tests/support/plugin_host.h"

TEST(ClapPlugin, EntryFactoryAndDescriptor) {
    const ClapLibrary& library = clapLibrary();
    ASSERT_NE(library.entry, nullptr);
    EXPECT_EQ(library.entry->clapVersion.major, 1u);
    ASSERT_NE(library.factory, nullptr);
    EXPECT_EQ(library.entry->getFactory("clap.preset-discovery-factory"), nullptr);
    EXPECT_EQ(library.factory->getPluginCount(library.factory), 1u);
    EXPECT_EQ(library.factory->getPluginDescriptor(library.factory, 1), nullptr);

    const clap::PluginDescriptor* d = library.factory->getPluginDescriptor(library.factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "com.brannelaudio.pektchorus");
    EXPECT_STREQ(d->name, "PektChorus");
    EXPECT_STREQ(d->vendor, "Brannel Audio");
    EXPECT_STREQ(d->version, PEKTCHORUS_VERSION);
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f; ++f) features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "chorus", "stereo"}));

    // Only its own id makes an instance.
    ClapTestHost host;
    EXPECT_EQ(library.factory->createPlugin(library.factory, host.host(), "com.example.other"), nullptr);
    EXPECT_EQ(library.factory->createPlugin(library.factory, host.host(), nullptr), nullptr);
}

TEST(ClapPlugin, ExtensionsPortsAndLatency) {
    ClapPlugin p;
    ASSERT_TRUE(p.instance);
    for (const char* id : {"clap.audio-ports", "clap.params", "clap.state", "clap.latency", "clap.gui",
                           "clap.timer-support", "clap.posix-fd-support"})
        EXPECT_NE(p.instance.extension<void>(id), nullptr) << id;
    EXPECT_EQ(p.instance.extension<void>("clap.note-ports"), nullptr);

    const auto* ports = p.instance.extension<clap::PluginAudioPorts>(clap::kExtAudioPorts);
    for (bool input : {true, false}) {
        ASSERT_EQ(ports->count(p.instance.get(), input), 1u);
        clap::AudioPortInfo info{};
        ASSERT_TRUE(ports->get(p.instance.get(), 0, input, &info));
        EXPECT_EQ(info.channelCount, 2u);
        EXPECT_EQ(info.flags & clap::kAudioPortIsMain, clap::kAudioPortIsMain);
        EXPECT_STREQ(info.portType, "stereo");
        EXPECT_EQ(info.inPlacePair, info.id);  // in place allowed: the pair is the other side's port 0
        EXPECT_FALSE(ports->get(p.instance.get(), 1, input, &info));
    }
    const auto* latency = p.instance.extension<clap::PluginLatency>(clap::kExtLatency);
    EXPECT_EQ(latency->get(p.instance.get()), 0u);
}

TEST(ClapPlugin, ParametersMatchTheTable) {
    ClapPlugin p;
    ASSERT_TRUE(p.instance);
    const clap::PluginParams* params = p.instance.params();
    ASSERT_EQ(params->count(p.instance.get()), static_cast<std::uint32_t>(kNumParameters));
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const ParameterInfo& row = parameterInfo(index);
        clap::ParamInfo info{};
        ASSERT_TRUE(params->getInfo(p.instance.get(), static_cast<std::uint32_t>(index), &info));
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.id, p.instance.paramId(row.name));
        EXPECT_EQ(info.minValue, 0.0);
        EXPECT_EQ(info.maxValue, 1.0);
        EXPECT_EQ(info.defaultValue, static_cast<double>(row.defaultValue));
        EXPECT_EQ(p.instance.value(row.name), static_cast<double>(row.defaultValue));
        const bool isSwitch = !isContinuousParameter(index);
        EXPECT_EQ((info.flags & clap::kParamIsStepped) != 0, isSwitch);
        EXPECT_EQ((info.flags & clap::kParamIsBypass) != 0, std::string(row.name) == "Bypass");
        EXPECT_NE(info.flags & clap::kParamIsAutomatable, 0u);
    }
    clap::ParamInfo info{};
    EXPECT_FALSE(params->getInfo(p.instance.get(), kNumParameters, &info));
    double value = 0.0;
    EXPECT_FALSE(params->getValue(p.instance.get(), kNumParameters, &value));
    char text[32];
    EXPECT_FALSE(params->valueToText(p.instance.get(), kNumParameters, 0.5, text, sizeof text));
    EXPECT_FALSE(params->textToValue(p.instance.get(), kNumParameters, "1", &value));
}

// value_to_text gives the VST 2 edition's display text for the same value, and text_to_value
// brings that text back to a value with the same text.
TEST(ClapPlugin, TextsAreTheVst2DisplayTextsAndComeBack) {
    ClapPlugin p;
    ASSERT_TRUE(p.instance);
    PluginInstance vst2;
    ASSERT_TRUE(vst2);
    const float values[] = {0.0f, 0.25f, 0.3f, 0.5f, 0.51f, 0.7f, 0.999f, 1.0f};
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const char* name = parameterInfo(index).name;
        for (float value : values) {
            vst2.setParameter(index, value);
            const std::string expected = vst2.text(effGetParamDisplay, index);
            const std::string text = p.instance.text(name, value);
            EXPECT_EQ(text, expected) << name << " " << value;
            double back = -1.0;
            ASSERT_TRUE(p.instance.params()->textToValue(p.instance.get(), p.instance.paramId(name), text.c_str(), &back))
                << name << " " << text;
            EXPECT_EQ(p.instance.text(name, back), text) << name << " " << value;
        }
    }
    // A small buffer gets a cut, terminated text.
    char small[4];
    ASSERT_TRUE(p.instance.params()->valueToText(p.instance.get(), p.instance.paramId("Spread"), 0.5, small, sizeof small));
    EXPECT_STREQ(small, "50.");
}

// The editor embeds in an X11 window and needs the host's timer and descriptor watching to run;
// a host without them is refused at once, so it never shows a window that cannot update.
TEST(ClapPlugin, EditorIsRefusedWhereItCouldNotRun) {
    struct Case {
        const char* what;
        ClapHostOffers offers;
        const char* api;
        bool floating;
        bool created;
    };
    const Case cases[] = {
        {"timer and descriptors", {true, true, true, true}, "x11", false, true},
        {"no descriptors", {true, true, true, false}, "x11", false, false},
        {"no timer", {true, true, false, true}, "x11", false, false},
        {"neither", {true, true, false, false}, "x11", false, false},
        {"floating", {true, true, true, true}, "x11", true, false},
        {"wayland", {true, true, true, true}, "wayland", false, false},
        {"win32 on Linux", {true, true, true, true}, "win32", false, false},
    };
    for (const Case& c : cases) {
        ClapPlugin p(c.offers);
        const clap::PluginGui* gui = p.instance.gui();
        EXPECT_EQ(gui->isApiSupported(p.instance.get(), c.api, c.floating), std::string(c.api) == "x11" && !c.floating) << c.what;
        EXPECT_EQ(gui->create(p.instance.get(), c.api, c.floating), c.created) << c.what;
        std::uint32_t width = 0, height = 0;
        EXPECT_EQ(gui->getSize(p.instance.get(), &width, &height), c.created) << c.what;
        if (c.created) gui->destroy(p.instance.get());
    }
    ClapPlugin p;
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(p.instance.gui()->getPreferredApi(p.instance.get(), &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
}
