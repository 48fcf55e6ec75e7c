#include "tests/support/lv2_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

Lv2World::Lv2World() {
    char pattern[] = "/tmp/pektchorus-lv2-XXXXXX";
    if (const char* dir = mkdtemp(pattern)) folder = dir;
    std::filesystem::create_directory_symlink(PEKTCHORUS_LV2_BUNDLE, folder + "/PektChorus.lv2");
    setenv("LV2_PATH", folder.c_str(), 1);
    world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* pluginUri = uri(PEKTCHORUS_LV2_URI);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    lilv_node_free(pluginUri);
}

Lv2World::~Lv2World() {
    lilv_world_free(world);
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

LilvNode* Lv2World::uri(const char* text) const { return lilv_new_uri(world, text); }

const LilvPort* Lv2World::portOf(const char* parameterName) const {
    if (std::strcmp(parameterName, "Bypass") == 0) {
        LilvNode* enabled = uri(LILV_NS_LV2 "enabled");
        LilvNode* control = uri(LILV_URI_CONTROL_PORT);
        const LilvPort* port = lilv_plugin_get_port_by_designation(plugin, control, enabled);
        lilv_node_free(enabled);
        lilv_node_free(control);
        return port;
    }
    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        LilvNode* name = lilv_port_get_name(plugin, port);
        const bool same = name && std::strcmp(lilv_node_as_string(name), parameterName) == 0;
        lilv_node_free(name);
        if (same) return port;
    }
    return nullptr;
}

std::uint32_t Lv2World::indexOf(const char* parameterName) const {
    const LilvPort* port = portOf(parameterName);
    EXPECT_NE(port, nullptr) << parameterName;
    return port ? lilv_port_get_index(plugin, port) : 0;
}

std::int32_t parameterIndex(const char* name) {
    for (std::int32_t i = 0; i < kNumParameters; ++i)
        if (std::strcmp(parameterInfo(i).name, name) == 0) return i;
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

float lv2PortValue(std::int32_t parameter, float normalised) {
    const bool on = switchIsOn(normalised);
    switch (parameter) {
        case kBypass: return on ? 0.0f : 1.0f;
        case kVoices: return on ? 4.0f : 2.0f;
        case kStereoVoices: return on ? 1.0f : 0.0f;
        default: {
            const UnitScale& unit = parameterInfo(parameter).unit;
            return static_cast<float>(static_cast<double>(normalised) * unit.factor + unit.offset);
        }
    }
}

Lv2Instance::Lv2Instance(const Lv2World& w, double sampleRate) : world(w) {
    if (!world.plugin) return;
    instance = lilv_plugin_instantiate(world.plugin, sampleRate, nullptr);
    if (!instance) return;
    for (std::int32_t i = 0; i < kNumParameters; ++i) {
        const char* name = parameterInfo(i).name;
        const LilvPort* port = world.portOf(name);
        LilvNode* value = nullptr;
        lilv_port_get_range(world.plugin, port, &value, nullptr, nullptr);
        controls[static_cast<std::size_t>(i)] = value ? lilv_node_as_float(value) : 0.0f;
        lilv_node_free(value);
        lilv_instance_connect_port(instance, world.indexOf(name), &controls[static_cast<std::size_t>(i)]);
    }
    const char* const symbols[4] = {"in_left", "in_right", "out_left", "out_right"};
    for (int i = 0; i < 4; ++i) {
        LilvNode* symbol = lilv_new_string(world.world, symbols[i]);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(world.plugin, symbol);
        lilv_node_free(symbol);
        EXPECT_NE(port, nullptr) << symbols[i];
        audioPorts[static_cast<std::size_t>(i)] = port ? lilv_port_get_index(world.plugin, port) : 0;
    }
    lilv_instance_activate(instance);
}

Lv2Instance::~Lv2Instance() {
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

void Lv2Instance::set(const char* parameterName, float normalised) {
    const std::int32_t parameter = parameterIndex(parameterName);
    controls[static_cast<std::size_t>(parameter)] = lv2PortValue(parameter, normalised);
}

void Lv2Instance::setPort(const char* parameterName, float portValue) {
    controls[static_cast<std::size_t>(parameterIndex(parameterName))] = portValue;
}

void Lv2Instance::run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      std::uint32_t frames) {
    // lilv's connect takes a mutable pointer; the plug-in only reads its inputs.
    lilv_instance_connect_port(instance, audioPorts[0], const_cast<float*>(inLeft));
    lilv_instance_connect_port(instance, audioPorts[1], const_cast<float*>(inRight));
    lilv_instance_connect_port(instance, audioPorts[2], outLeft);
    lilv_instance_connect_port(instance, audioPorts[3], outRight);
    lilv_instance_run(instance, frames);
}
