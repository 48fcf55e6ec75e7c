// The LV2 plug-in as hosts find and run it, through liblilv: its description against the
// parameter table, the sample rates it accepts, renders equal to the VST 2 plug-in's bit for bit,
// the host's bypass as the effect's own, and a run() that allocates and locks nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/lv2_host.h"
#include "tests/support/plugin_host.h"
#include "tests/support/reference_render.h"

namespace {

std::string text(const LilvNode* node) { return node ? lilv_node_as_string(node) : "(none)"; }

struct Fixture : testing::Test {
    void SetUp() override { ASSERT_NE(lv2.plugin, nullptr) << "the bundle was not found"; }
    // One value of a subject's property, as text.
    std::string property(const LilvNode* subject, const char* predicate) {
        LilvNode* p = lv2.uri(predicate);
        LilvNode* value = lilv_world_get(lv2.world, subject, p, nullptr);
        std::string out = text(value);
        lilv_node_free(value);
        lilv_node_free(p);
        return out;
    }
    bool hasProperty(const LilvPort* port, const char* property) {
        LilvNode* p = lv2.uri(property);
        const bool has = lilv_port_has_property(lv2.plugin, port, p);
        lilv_node_free(p);
        return has;
    }
    Lv2World lv2;
};

using Lv2Description = Fixture;

TEST_F(Lv2Description, NamesTheChorusItsVersionAndNoRequiredFeature) {
    const LilvNode* uri = lilv_plugin_get_uri(lv2.plugin);
    EXPECT_EQ(text(uri), "urn:brannel-audio:pektchorus");
    // (Asking for the name loads the description into the world first.)
    LilvNode* name = lilv_plugin_get_name(lv2.plugin);
    EXPECT_EQ(text(name), "PektChorus");
    lilv_node_free(name);
    LilvNode* type = lv2.uri(LILV_NS_RDF "type");
    LilvNode* chorus = lv2.uri(LILV_NS_LV2 "ChorusPlugin");
    EXPECT_TRUE(lilv_world_ask(lv2.world, uri, type, chorus));
    lilv_node_free(type);
    lilv_node_free(chorus);
    LilvNode* author = lilv_plugin_get_author_name(lv2.plugin);
    EXPECT_EQ(text(author), "Brannel Audio");
    lilv_node_free(author);

    LilvNodes* required = lilv_plugin_get_required_features(lv2.plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    LilvNodes* optional = lilv_plugin_get_optional_features(lv2.plugin);
    LilvNode* hardRt = lv2.uri(LILV_NS_LV2 "hardRTCapable");
    EXPECT_TRUE(lilv_nodes_contains(optional, hardRt));
    lilv_node_free(hardRt);
    lilv_nodes_free(optional);
    EXPECT_FALSE(lilv_plugin_has_latency(lv2.plugin));

    // An even, non-zero minor version and an even micro version: a release, growing with the
    // project's version.
    int major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(PEKTCHORUS_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
    EXPECT_EQ(property(uri, LILV_NS_LV2 "minorVersion"), std::to_string(2 * (1000 * major + minor)));
    EXPECT_EQ(property(uri, LILV_NS_LV2 "microVersion"), std::to_string(2 * patch));
}

TEST_F(Lv2Description, AudioPortsAreOneStereoInputAndOutput) {
    struct Case {
        const char* symbol;
        const char* type;
        const char* group;
        const char* side;
    };
    const Case cases[] = {
        {"in_left", LILV_URI_INPUT_PORT, "#in", "left"},
        {"in_right", LILV_URI_INPUT_PORT, "#in", "right"},
        {"out_left", LILV_URI_OUTPUT_PORT, "#out", "left"},
        {"out_right", LILV_URI_OUTPUT_PORT, "#out", "right"},
    };
    EXPECT_EQ(lilv_plugin_get_num_ports(lv2.plugin), 4u + kNumParameters);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        LilvNode* symbol = lilv_new_string(lv2.world, c.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(lv2.plugin, symbol);
        lilv_node_free(symbol);
        ASSERT_NE(port, nullptr);
        LilvNode* audio = lv2.uri(LILV_URI_AUDIO_PORT);
        LilvNode* direction = lv2.uri(c.type);
        EXPECT_TRUE(lilv_port_is_a(lv2.plugin, port, audio));
        EXPECT_TRUE(lilv_port_is_a(lv2.plugin, port, direction));
        lilv_node_free(audio);
        lilv_node_free(direction);
        LilvNode* groupProperty = lv2.uri("http://lv2plug.in/ns/ext/port-groups#group");
        LilvNode* group = lilv_port_get(lv2.plugin, port, groupProperty);
        EXPECT_EQ(text(group), std::string("urn:brannel-audio:pektchorus") + c.group);
        lilv_node_free(group);
        lilv_node_free(groupProperty);
    }
}

TEST_F(Lv2Description, ControlPortsCarryTheTablesUnitsRangesAndDefaults) {
    // Symbols are what sessions store: they never change.
    const char* const symbols[kNumParameters] = {"mix",   "spread",  "delay",  "rate1",        "rate2",
                                                 "depth", "enabled", "voices", "stereo_voices"};
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const ParameterInfo& info = parameterInfo(index);
        SCOPED_TRACE(info.name);
        const LilvPort* port = lv2.portOf(info.name);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(text(lilv_port_get_symbol(lv2.plugin, port)), symbols[index]);
        LilvNode* control = lv2.uri(LILV_URI_CONTROL_PORT);
        LilvNode* input = lv2.uri(LILV_URI_INPUT_PORT);
        EXPECT_TRUE(lilv_port_is_a(lv2.plugin, port, control));
        EXPECT_TRUE(lilv_port_is_a(lv2.plugin, port, input));
        lilv_node_free(control);
        lilv_node_free(input);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(lv2.plugin, port, &def, &min, &max);
        ASSERT_TRUE(def && min && max);
        // The default comes back as exactly the port value of the table's default.
        EXPECT_EQ(lilv_node_as_float(def), lv2PortValue(index, info.defaultValue));
        const float low = lv2PortValue(index, 0.0f), high = lv2PortValue(index, 1.0f);
        EXPECT_EQ(lilv_node_as_float(min), std::min(low, high));
        EXPECT_EQ(lilv_node_as_float(max), std::max(low, high));
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);

        if (isContinuousParameter(index)) {
            LilvNode* unitProperty = lv2.uri("http://lv2plug.in/ns/extensions/units#unit");
            LilvNodes* units = lilv_port_get_value(lv2.plugin, port, unitProperty);
            lilv_node_free(unitProperty);
            ASSERT_EQ(lilv_nodes_size(units), 1u);
            const LilvNode* node = lilv_nodes_get_first(units);
            EXPECT_EQ(property(node, "http://lv2plug.in/ns/extensions/units#symbol"), info.readoutUnit);
            const std::string render = property(node, "http://lv2plug.in/ns/extensions/units#render");
            EXPECT_EQ(render.rfind("%." + std::to_string(info.readoutDecimals) + "f ", 0), 0u) << render;
            lilv_nodes_free(units);
        }
    }
    EXPECT_TRUE(hasProperty(lv2.portOf("Bypass"), LILV_NS_LV2 "toggled"));
    EXPECT_TRUE(hasProperty(lv2.portOf("StereoVoices"), LILV_NS_LV2 "toggled"));
    EXPECT_TRUE(hasProperty(lv2.portOf("Voices"), LILV_NS_LV2 "enumeration"));
    EXPECT_TRUE(hasProperty(lv2.portOf("Voices"), LILV_NS_LV2 "integer"));
    LilvScalePoints* points = lilv_port_get_scale_points(lv2.plugin, lv2.portOf("Voices"));
    std::vector<std::string> labels;
    LILV_FOREACH(scale_points, i, points) {
        const LilvScalePoint* point = lilv_scale_points_get(points, i);
        labels.push_back(text(lilv_scale_point_get_label(point)) + "=" +
                         std::to_string(lilv_node_as_float(lilv_scale_point_get_value(point))));
    }
    lilv_scale_points_free(points);
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"2=2.000000", "4=4.000000"}));
}

TEST_F(Lv2Description, TheUiIsAnX11UiInTheBundle) {
    LilvUIs* uis = lilv_plugin_get_uis(lv2.plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    LilvNode* x11 = lv2.uri("http://lv2plug.in/ns/extensions/ui#X11UI");
    EXPECT_TRUE(lilv_ui_is_a(ui, x11));
    lilv_node_free(x11);
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    lilv_free(path);
    lilv_uis_free(uis);
}

using Lv2Instantiate = Fixture;

TEST_F(Lv2Instantiate, TakesTheEffectsSampleRatesOnly) {
    for (double rate : {0.0, -48000.0, 999.0, 4000001.0, 1e12}) {
        Lv2Instance instance(lv2, rate);
        EXPECT_FALSE(instance) << rate;
    }
    for (double rate : {1000.0, 22050.0, 44100.0, 96000.0, 192000.0}) {
        Lv2Instance instance(lv2, rate);
        EXPECT_TRUE(instance) << rate;
    }
}

// --- Renders -----------------------------------------------------------------------------------

struct Setting {
    const char* name;
    float value;
};
struct Change {
    int atBlock;  // before this block
    std::vector<Setting> settings;
};
struct RenderCase {
    const char* name;
    float sampleRate;
    std::vector<int> blocks;  // lengths, repeated
    bool inPlace;
    std::vector<Change> changes;  // the first one at block 0
};

std::int32_t vstIndex(PluginInstance& plugin, const char* name) {
    for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i)
        if (plugin.text(effGetParamName, i) == name) return i;
    ADD_FAILURE() << "no VST 2 parameter " << name;
    return 0;
}

// The same settings, blocks and signal through the VST 2 plug-in and through LV2; the LV2 side
// gets every setting as its port value (the unit the table's scale gives).
void renderBoth(const Lv2World& lv2, const RenderCase& c, std::vector<float>& vst, std::vector<float>& lv2Out) {
    std::vector<float> inLeft, inRight;
    fillRenderInput(inLeft, inRight);
    const int frames = static_cast<int>(inLeft.size());

    PluginInstance plugin;
    plugin.start(c.sampleRate, 8192);
    Lv2Instance instance(lv2, c.sampleRate);
    ASSERT_TRUE(plugin && instance);

    std::vector<float> vstLeft(frames), vstRight(frames), lv2Left(inLeft), lv2Right(inRight);
    std::vector<float> separateLeft(frames), separateRight(frames);
    std::size_t change = 0;
    int done = 0;
    for (int block = 0; done < frames; ++block) {
        if (change < c.changes.size() && c.changes[change].atBlock == block) {
            for (const Setting& s : c.changes[change].settings) {
                plugin.setParameter(vstIndex(plugin, s.name), s.value);
                instance.set(s.name, s.value);
            }
            ++change;
        }
        const int length = std::min(c.blocks[static_cast<std::size_t>(block) % c.blocks.size()], frames - done);
        float* in[2] = {inLeft.data() + done, inRight.data() + done};
        float* out[2] = {vstLeft.data() + done, vstRight.data() + done};
        plugin.effect()->processReplacing(plugin.effect(), in, out, length);
        if (c.inPlace) {
            instance.run(lv2Left.data() + done, lv2Right.data() + done, lv2Left.data() + done,
                         lv2Right.data() + done, static_cast<std::uint32_t>(length));
        } else {
            instance.run(inLeft.data() + done, inRight.data() + done, separateLeft.data() + done,
                         separateRight.data() + done, static_cast<std::uint32_t>(length));
        }
        done += length;
    }
    if (!c.inPlace) {
        lv2Left = separateLeft;
        lv2Right = separateRight;
    }
    vst = vstLeft;
    vst.insert(vst.end(), vstRight.begin(), vstRight.end());
    lv2Out = lv2Left;
    lv2Out.insert(lv2Out.end(), lv2Right.begin(), lv2Right.end());
}

using Lv2Render = Fixture;

TEST_F(Lv2Render, EqualsTheVst2RenderBitForBit) {
    const std::vector<Setting> stereo2 = {{"Mix", 0.7f},   {"Spread", 0.2f}, {"Delay", 0.9f},
                                          {"Rate1", 0.55f}, {"Rate2", 0.1f}, {"Depth", 0.8f},
                                          {"Voices", 0.0f}, {"StereoVoices", 1.0f}};
    const std::vector<Setting> mono4 = {{"Mix", 0.123f}, {"Delay", 0.001f}, {"Rate1", 0.3f},
                                        {"Rate2", 0.999f}, {"Depth", 1.0f}, {"StereoVoices", 0.0f}};
    const std::vector<Setting> edges = {{"Mix", 1.0f}, {"Spread", 0.0f}, {"Delay", 0.0f},
                                        {"Rate1", 1.0f}, {"Depth", 0.0f}, {"Voices", 1.0f}};
    const RenderCase cases[] = {
        {"defaults", 44100.0f, {512}, false, {}},
        {"stereo, two voices, one-frame blocks", 48000.0f, {1}, false, {{0, stereo2}}},
        {"mono, four voices, varying blocks, in place", 22050.0f, {1, 7, 64, 8192, 333}, true, {{0, mono4}}},
        {"ends of the ranges at 192 kHz, long blocks", 192000.0f, {8192, 4096}, true, {{0, edges}}},
        {"changes between blocks", 96000.0f, {100, 2000, 37},  false,
         {{0, stereo2}, {3, {{"Delay", 0.25f}, {"Mix", 0.5f}}}, {9, mono4}, {12, {{"Voices", 1.0f}}}}},
        // A run of no frames after a change is a block to the effect, as processReplacing of 0.
        {"empty blocks after changes", 44100.0f, {0, 300, 0, 41}, false,
         {{0, stereo2}, {2, {{"Depth", 0.1f}, {"Rate1", 0.9f}, {"Mix", 0.3f}}}, {6, mono4}, {10, {{"Delay", 0.6f}}}}},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> vst, lv2Out;
        renderBoth(lv2, c, vst, lv2Out);
        ASSERT_EQ(vst.size(), lv2Out.size());
        EXPECT_TRUE(vst == lv2Out) << "first difference at sample "
                                   << std::mismatch(vst.begin(), vst.end(), lv2Out.begin()).first - vst.begin();
    }
}

TEST_F(Lv2Render, TheHostsBypassIsTheEffectsBypassCrossfade) {
    // lv2:enabled 0 then 1 again, against Bypass on then off at the same blocks.
    const RenderCase c{"bypass", 44100.0f, {300, 41}, false,
                       {{0, {{"Mix", 0.8f}}}, {5, {{"Bypass", 1.0f}}}, {40, {{"Bypass", 0.0f}}}}};
    std::vector<float> vst, lv2Out;
    renderBoth(lv2, c, vst, lv2Out);
    EXPECT_TRUE(vst == lv2Out);
    // And the crossfade is there: bypassed output differs from processed output.
    const RenderCase processed{"processed", 44100.0f, {300, 41}, false, {{0, {{"Mix", 0.8f}}}}};
    std::vector<float> reference, ignored;
    renderBoth(lv2, processed, reference, ignored);
    EXPECT_FALSE(reference == lv2Out);
}

// --- The audio thread ----------------------------------------------------------------------------

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define PEKT_COUNT_ALLOCATIONS 1
std::atomic<bool> counting{false};
std::atomic<int> forbiddenCalls{0};
#endif

}  // namespace

#ifdef PEKT_COUNT_ALLOCATIONS
// Every allocation and mutex lock of the process passes here; while counting (around run() only)
// each one is a fault. glibc's own entry points do the work.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) forbiddenCalls.fetch_add(1);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) forbiddenCalls.fetch_add(1);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) forbiddenCalls.fetch_add(1);
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) forbiddenCalls.fetch_add(1);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) forbiddenCalls.fetch_add(1);
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12;
}
void free(void* p) {
    if (p && counting.load(std::memory_order_relaxed)) forbiddenCalls.fetch_add(1);
    __libc_free(p);
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (counting.load(std::memory_order_relaxed)) forbiddenCalls.fetch_add(1);
    return next(mutex);
}
}
#endif

namespace {

TEST_F(Lv2Render, RunAllocatesAndLocksNothingEvenWhilePortsMove) {
#ifndef PEKT_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizers own the allocator";
#else
    Lv2Instance instance(lv2, 48000.0);
    ASSERT_TRUE(instance);
    std::vector<float> left(4096, 0.25f), right(4096, -0.25f), outLeft(4096), outRight(4096);
    instance.run(left.data(), right.data(), outLeft.data(), outRight.data(), 256);  // settles
    // The probe sees an allocation made through the C++ runtime.
    counting = true;
    auto* probe = new std::vector<int>(100);
    counting = false;
    delete probe;
    ASSERT_GT(forbiddenCalls.load(), 0);
    forbiddenCalls = 0;
    for (int block = 0; block < 200; ++block) {
        // Every port moves on most blocks, switches included.
        const float step = static_cast<float>(block % 17) / 16.0f;
        const float switchValue = block % 3 == 0 ? 1.0f : 0.0f;
        for (std::int32_t index = 0; index < kNumParameters; ++index)
            instance.set(parameterInfo(index).name, index < kNumContinuousParameters ? step : switchValue);
        const auto frames = static_cast<std::uint32_t>(1 + block * 20);
        counting = true;
        instance.run(left.data(), right.data(), outLeft.data(), outRight.data(), frames);
        counting = false;
    }
    EXPECT_EQ(forbiddenCalls.load(), 0);
#endif
}

}  // namespace
