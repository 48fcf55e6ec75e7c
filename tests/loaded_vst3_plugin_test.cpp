// What a VST 3 host learns of the built PektChorus.vst3: the bundle, the module's factory and its
// one class (against the generated moduleinfo.json), the interfaces, buses and arrangements,
// sample sizes and setup, and every parameter fact and text against the parameter table and the
// VST 2 edition's own answers; the life of an instance.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/plugin_host.h"
#include "tests/support/vst3_fixture.h"

using namespace vst3_test;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Vst3Plugin, FactoryOffersOneClassWithItsFixedId) {
    const Module& module = vst3Module();
    ASSERT_NE(module.factory, nullptr);
    PFactoryInfo factoryInfo{};
    ASSERT_EQ(module.factory->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Brannel Audio");
    EXPECT_EQ(factoryInfo.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(module.factory->countClasses(), 1);

    // Sessions store these bytes: the four words big-endian, as Linux hosts keep them.
    const unsigned char expectedId[16] = {0x71, 0x10, 0x3C, 0xCF, 0xC4, 0x97, 0x4A, 0x9F,
                                          0x92, 0x82, 0x0D, 0x32, 0xE0, 0xE8, 0x89, 0x21};
    PClassInfo info{};
    ASSERT_EQ(module.factory->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, expectedId, 16), 0);
    EXPECT_EQ(info.cardinality, kManyInstances);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "PektChorus");
    EXPECT_NE(module.factory->getClassInfo(1, &info), kResultOk);

    auto* factory2 = module.factoryAs<IPluginFactory2>();
    ASSERT_NE(factory2, nullptr);
    PClassInfo2 info2{};
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, expectedId, 16), 0);
    EXPECT_STREQ(info2.category, "Audio Module Class");
    EXPECT_STREQ(info2.name, "PektChorus");
    EXPECT_STREQ(info2.subCategories, "Fx|Modulation");
    EXPECT_STREQ(info2.vendor, "Brannel Audio");
    EXPECT_STREQ(info2.version, PEKTCHORUS_VERSION);
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.0");

    auto* factory3 = module.factoryAs<IPluginFactory3>();
    ASSERT_NE(factory3, nullptr);
    PClassInfoW infoW{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(std::memcmp(infoW.cid, expectedId, 16), 0);
    EXPECT_EQ(narrow(infoW.name), "PektChorus");
    EXPECT_EQ(narrow(infoW.vendor), "Brannel Audio");
    EXPECT_EQ(narrow(infoW.version), PEKTCHORUS_VERSION);
    EXPECT_STREQ(infoW.subCategories, "Fx|Modulation");
    EXPECT_EQ(factory3->setHostContext(nullptr), kResultOk);

    // Only its own id and a known interface make an instance.
    void* object = reinterpret_cast<void*>(1);
    const Uid other = makeUid(0x71103CCF, 0xC4974A9F, 0x92820D32, 0xE0E88922);
    EXPECT_NE(module.factory->createInstance(uidChars(other), uidChars(IComponent::iid), &object), kResultOk);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(module.factory->createInstance(uidChars(kVst3ClassUid), uidChars(IPlugView::iid), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    // Asked for the processor first (as some hosts do), it answers with the processor.
    ASSERT_EQ(module.factory->createInstance(uidChars(kVst3ClassUid), uidChars(IAudioProcessor::iid), &object), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(object);
    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
    processor->release();
}

// The description beside the module says what the factory says, so a host that reads only it
// lists the same class.
TEST(Vst3Plugin, ModuleInfoMatchesTheFactory) {
    const std::string json = readFile(vst3BundlePath() + "/Contents/Resources/moduleinfo.json");
    ASSERT_FALSE(json.empty());
    for (const std::string& line :
         {std::string("\"CID\": \"71103CCFC4974A9F92820D32E0E88921\""), std::string("\"Category\": \"Audio Module Class\""),
          std::string("\"Name\": \"PektChorus\""), std::string("\"Vendor\": \"Brannel Audio\""),
          std::string("\"Version\": \"") + PEKTCHORUS_VERSION + "\"", std::string("\"SDKVersion\": \"VST 3.7.0\""),
          std::string("\"Sub Categories\": [\"Fx\", \"Modulation\"]"), std::string("\"Cardinality\": 2147483647")})
        EXPECT_NE(json.find(line), std::string::npos) << line;
}

TEST(Vst3Plugin, OneObjectIsComponentProcessorAndController) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance);
    // The controller is found by asking the component; there is no controller class of its own.
    TUID controllerId{};
    EXPECT_NE(p.instance.component->getControllerClassId(controllerId), kResultOk);
    for (const Uid* iid : {&FUnknown::iid, &IPluginBase::iid, &IComponent::iid, &IAudioProcessor::iid,
                           &IEditController::iid, &IProcessContextRequirements::iid}) {
        void* object = nullptr;
        EXPECT_EQ(p.instance.component->queryInterface(uidChars(*iid), &object), kResultOk);
        ASSERT_NE(object, nullptr);
        static_cast<FUnknown*>(object)->release();
    }
    for (const Uid* iid : {&IPlugView::iid, &IPluginFactory::iid, &IBStream::iid}) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(p.instance.component->queryInterface(uidChars(*iid), &object), kNoInterface);
        EXPECT_EQ(object, nullptr);
    }
    // A host that treats the controller as an object of its own initialises and terminates it
    // as well; the instance lives on until the component's own terminate.
    EXPECT_EQ(p.instance.controller->initialize(&p.instance.hostContext), kResultOk);
    EXPECT_EQ(p.instance.controller->terminate(), kResultOk);
    EXPECT_EQ(p.instance.controller->getParameterCount(), kNumParameters);
    EXPECT_TRUE(p.instance.start(48000.0));
    // It asks the host for no part of the process context.
    void* requirements = nullptr;
    ASSERT_EQ(p.instance.component->queryInterface(uidChars(IProcessContextRequirements::iid), &requirements), kResultOk);
    EXPECT_EQ(static_cast<IProcessContextRequirements*>(requirements)->getProcessContextRequirements(), 0u);
    static_cast<IProcessContextRequirements*>(requirements)->release();
}

// One stereo bus each way; every other arrangement a host may offer is refused and the current
// one stays stereo.
TEST(Vst3Plugin, BusesAreFixedStereo) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance);
    IComponent& c = *p.instance.component;
    for (BusDirection direction : {kInput, kOutput}) {
        EXPECT_EQ(c.getBusCount(kAudio, direction), 1);
        EXPECT_EQ(c.getBusCount(kEvent, direction), 0);
        BusInfo bus{};
        ASSERT_EQ(c.getBusInfo(kAudio, direction, 0, bus), kResultOk);
        EXPECT_EQ(bus.channelCount, 2);
        EXPECT_EQ(bus.busType, kMainBus);
        EXPECT_EQ(bus.flags & kDefaultActive, kDefaultActive);
        EXPECT_EQ(bus.direction, direction);
        EXPECT_EQ(narrow(bus.name), direction == kInput ? "Main in" : "Main out");
        EXPECT_NE(c.getBusInfo(kAudio, direction, 1, bus), kResultOk);
        EXPECT_NE(c.getBusInfo(kEvent, direction, 0, bus), kResultOk);
        EXPECT_EQ(c.activateBus(kAudio, direction, 0, 1), kResultOk);
        EXPECT_NE(c.activateBus(kAudio, direction, 1, 1), kResultOk);
        EXPECT_NE(c.activateBus(kEvent, direction, 0, 1), kResultOk);
    }

    constexpr SpeakerArrangement kMono = 1 << 19;  // the centre speaker
    constexpr SpeakerArrangement k51 = 0x3F;
    struct Case {
        const char* what;
        std::vector<SpeakerArrangement> in, out;
        bool accepted;
    };
    const Case cases[] = {
        {"stereo to stereo", {kStereo}, {kStereo}, true},
        {"mono to mono", {kMono}, {kMono}, false},
        {"mono to stereo", {kMono}, {kStereo}, false},
        {"stereo to mono", {kStereo}, {kMono}, false},
        {"left only", {kSpeakerL}, {kSpeakerL}, false},
        {"5.1", {k51}, {k51}, false},
        {"empty", {0}, {0}, false},
        {"no buses", {}, {}, false},
        {"a side-chain bus", {kStereo, kStereo}, {kStereo}, false},
        {"two outputs", {kStereo}, {kStereo, kStereo}, false},
    };
    for (Case c2 : cases) {
        const tresult result = p.instance.processor->setBusArrangements(
            c2.in.empty() ? nullptr : c2.in.data(), static_cast<int32>(c2.in.size()),
            c2.out.empty() ? nullptr : c2.out.data(), static_cast<int32>(c2.out.size()));
        EXPECT_EQ(result == kResultTrue, c2.accepted) << c2.what;
        for (BusDirection direction : {kInput, kOutput}) {
            SpeakerArrangement current = 0;
            ASSERT_EQ(p.instance.processor->getBusArrangement(direction, 0, current), kResultOk);
            EXPECT_EQ(current, kStereo) << c2.what;
        }
    }
    SpeakerArrangement none = 0;
    EXPECT_NE(p.instance.processor->getBusArrangement(kInput, 1, none), kResultOk);
}

TEST(Vst3Plugin, ThirtyTwoBitProcessingOnlyAtTheAcceptedRates) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance);
    IAudioProcessor& processor = *p.instance.processor;
    EXPECT_EQ(processor.canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(processor.canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(processor.getLatencySamples(), 0u);
    struct Case {
        double rate;
        int32 sampleSize;
        bool accepted;
    };
    const Case cases[] = {{44100.0, kSample32, true}, {48000.0, kSample64, false}, {999.0, kSample32, false},
                          {1000.0, kSample32, true},  {4000000.0, kSample32, true}, {4000001.0, kSample32, false},
                          {std::nan(""), kSample32, false}, {0.0, kSample32, false}, {96000.0, kSample32, true}};
    for (const Case& c : cases) EXPECT_EQ(p.instance.setup(c.rate, 1024, c.sampleSize) == kResultOk, c.accepted) << c.rate;

    // The tail covers the longest a voice reads behind: 45 ms, 28 samples of Depth and the
    // interpolator's points, at the rate set up.
    ASSERT_EQ(p.instance.setup(48000.0), kResultOk);
    EXPECT_GE(processor.getTailSamples(), static_cast<uint32>(0.045 * 48000 + 28));
    EXPECT_LE(processor.getTailSamples(), static_cast<uint32>(0.045 * 48000 + 64));

    // Active, the setup stays as it is; 64-bit blocks are refused and touch no buffer.
    ASSERT_TRUE(p.instance.start(48000.0));
    EXPECT_NE(p.instance.setup(96000.0), kResultOk);
    double left[16] = {}, right[16] = {};
    double* channels[2] = {left, right};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers64 = channels;
    ProcessData data{};
    data.symbolicSampleSize = kSample64;
    data.numSamples = 16;
    data.numInputs = data.numOutputs = 1;
    data.inputs = data.outputs = &bus;
    EXPECT_NE(p.instance.process(data), kResultOk);
}

TEST(Vst3Plugin, ParametersMatchTheTable) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance);
    IEditController& controller = *p.instance.controller;
    ASSERT_EQ(controller.getParameterCount(), kNumParameters);
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const ::ParameterInfo& row = parameterInfo(index);
        SCOPED_TRACE(row.name);
        vst3::ParameterInfo info{};
        ASSERT_EQ(controller.getParameterInfo(index, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(index));
        EXPECT_EQ(narrow(info.title), row.name);
        EXPECT_EQ(narrow(info.units), row.label);
        EXPECT_EQ(info.defaultNormalizedValue, static_cast<double>(row.defaultValue));
        EXPECT_EQ(controller.getParamNormalized(info.id), static_cast<double>(row.defaultValue));
        const bool isSwitch = !isContinuousParameter(index);
        EXPECT_EQ(info.stepCount, isSwitch ? 1 : 0);
        EXPECT_EQ((info.flags & vst3::ParameterInfo::kIsBypass) != 0, std::string(row.name) == "Bypass");
        EXPECT_NE(info.flags & vst3::ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ(info.flags & vst3::ParameterInfo::kIsReadOnly, 0);
    }
    vst3::ParameterInfo info{};
    EXPECT_NE(controller.getParameterInfo(kNumParameters, info), kResultOk);
    EXPECT_NE(controller.getParameterInfo(-1, info), kResultOk);
    EXPECT_NE(controller.setParamNormalized(kNumParameters, 0.5), kResultOk);
    String128 text{};
    EXPECT_NE(controller.getParamStringByValue(kNumParameters, 0.5, text), kResultOk);
}

// The display text of a value is the VST 2 edition's text for it, and the way back gives a value
// with the same text.
TEST(Vst3Plugin, TextsAreTheVst2DisplayTextsAndComeBack) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance);
    PluginInstance vst2;
    ASSERT_TRUE(vst2);
    const float values[] = {0.0f, 0.25f, 0.3f, 0.5f, 0.51f, 0.7f, 0.999f, 1.0f};
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const char* name = parameterInfo(index).name;
        for (float value : values) {
            vst2.setParameter(index, value);
            const std::string text = p.instance.text(name, value);
            EXPECT_EQ(text, vst2.text(effGetParamDisplay, index)) << name << " " << value;
            std::u16string typed = wide(text);
            ParamValue back = -1.0;
            ASSERT_EQ(p.instance.controller->getParamValueByString(index, typed.data(), back), kResultOk) << name << " " << text;
            EXPECT_EQ(p.instance.text(name, back), text) << name << " " << value;
        }
    }
    struct Refused {
        const char* parameter;
        std::u16string text;
    };
    const Refused refused[] = {{"Spread", u"abc"}, {"Delay", u"500"}, {"Bypass", u"maybe"}, {"Mix", u"0,5\u00e9"}};
    for (const Refused& r : refused) {
        std::u16string typed = r.text;
        ParamValue value = -1.0;
        EXPECT_NE(p.instance.controller->getParamValueByString(p.instance.id(r.parameter), typed.data(), value), kResultOk)
            << r.parameter;
    }
    // Switches: plain values are their steps.
    EXPECT_EQ(p.instance.controller->normalizedParamToPlain(p.instance.id("Voices"), 0.7), 1.0);
    EXPECT_EQ(p.instance.controller->normalizedParamToPlain(p.instance.id("Voices"), 0.5), 0.0);
    EXPECT_EQ(p.instance.controller->plainParamToNormalized(p.instance.id("Bypass"), 1.0), 1.0);
    EXPECT_EQ(p.instance.controller->normalizedParamToPlain(p.instance.id("Mix"), 0.3), 0.3);
}

// Whatever a host sends, the value the effect holds is one in 0..1 that its saved state takes
// back: out-of-range values (infinities too) are clamped, a value that is not a number is refused
// and the old one kept. (A switch takes it as off: its rule.)
TEST(Vst3Plugin, HostValuesAreClampedOrRefusedAtTheBoundary) {
    struct Case {
        const char* what;
        double sent;
        bool accepted;
        float held;  // Spread's value afterwards
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{"inside", 0.3, true, 0.3f},   {"below", -0.5, true, 0.0f}, {"above", 7.0, true, 1.0f},
                          {"nan", nan, false, 0.5f},     {"+inf", inf, true, 1.0f},   {"-inf", -inf, true, 0.0f},
                          {"huge", 1e300, true, 1.0f}};
    for (const Case& c : cases) {
        Vst3Plugin p;
        ASSERT_TRUE(p.instance);
        const ParamID spread = p.instance.id("Spread");
        EXPECT_EQ(p.instance.controller->setParamNormalized(spread, c.sent) == kResultOk, c.accepted) << c.what;
        EXPECT_EQ(p.instance.value("Spread"), static_cast<double>(c.held)) << c.what;
        // The same through a queue.
        Vst3Plugin q;
        ASSERT_TRUE(q.instance.start(44100.0));
        ParameterChanges changes;
        changes.add(spread, 0, c.sent);
        float left[8] = {}, right[8] = {};
        float* channels[2] = {left, right};
        EXPECT_EQ(q.instance.process(channels, channels, 8, &changes), kResultOk);
        EXPECT_EQ(q.instance.value("Spread"), static_cast<double>(c.held)) << c.what;
        const std::vector<std::uint8_t> saved = q.instance.save();
        Vst3Plugin r;
        EXPECT_EQ(r.instance.load(saved), kResultOk) << c.what;
    }
}

// Terminate and initialize again, and the scans a host makes of an initialised instance.
TEST(Vst3Plugin, TerminateAndInitializeAgain) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance);
    ASSERT_EQ(p.instance.controller->setParamNormalized(p.instance.id("Mix"), 0.9), kResultOk);
    ASSERT_EQ(p.instance.component->terminate(), kResultOk);
    EXPECT_EQ(p.instance.controller->getParamNormalized(0), 0.0);  // nothing to answer with
    EXPECT_NE(p.instance.setup(44100.0), kResultOk);
    ASSERT_EQ(p.instance.component->initialize(&p.instance.hostContext), kResultOk);
    // A new effect: its defaults, and it runs.
    EXPECT_EQ(p.instance.value("Mix"), static_cast<double>(parameterInfo(kMix).defaultValue));
    EXPECT_TRUE(p.instance.start(44100.0));
    float left[64] = {}, right[64] = {};
    float* channels[2] = {left, right};
    EXPECT_EQ(p.instance.process(channels, channels, 64), kResultOk);

    // The editor class is "editor"; no other view is offered.
    IPlugView* view = p.instance.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    view->release();
    EXPECT_EQ(p.instance.controller->createView("other"), nullptr);
    EXPECT_EQ(p.instance.controller->createView(nullptr), nullptr);
}
