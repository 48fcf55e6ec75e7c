// The host side of the LV2 tests: liblilv discovers the built bundle from a private LV2_PATH
// (a temporary folder holding only a link to it), as a host finds an installed one, and
// instantiates and runs the plug-in through its descriptor.
#pragma once

#include <lilv/lilv.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/parameter_table.h"

class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;  // null when the bundle was not found

    LilvNode* uri(const char* text) const;  // the caller frees it
    // The control port of a parameter, found by its name (Bypass: the lv2:enabled port).
    const LilvPort* portOf(const char* parameterName) const;
    std::uint32_t indexOf(const char* parameterName) const;

private:
    std::string folder;
};

// A port value for a parameter's normalised value, as the editor shows it: the unit through the
// table's scale, Voices as its count, StereoVoices 0/1, Bypass inverted as lv2:enabled.
float lv2PortValue(std::int32_t parameter, float normalised);
// The table's index of a parameter name.
std::int32_t parameterIndex(const char* name);

class Lv2Instance {
public:
    Lv2Instance(const Lv2World& world, double sampleRate);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    explicit operator bool() const { return instance != nullptr; }
    // Sets a control port by parameter name, normalised as in VST 2 (converted to the port value).
    void set(const char* parameterName, float normalised);
    void setPort(const char* parameterName, float portValue);
    // One run on these buffers (in place when outputs are the inputs).
    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t frames);

    LilvInstance* instance = nullptr;

private:
    const Lv2World& world;
    std::array<float, kNumParameters> controls{};
    std::array<std::uint32_t, 4> audioPorts{};  // in left, in right, out left, out right
};
