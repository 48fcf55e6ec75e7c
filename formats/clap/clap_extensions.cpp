#include "formats/clap/clap_extensions.h"

#include <cstring>

#include "formats/clap/chorus_clap_plugin.h"
#include "host/vst2/text_copy.h"

namespace {

ChorusClapPlugin& of(const clap::Plugin* plugin) { return ChorusClapPlugin::of(plugin); }

// One stereo port each way, the main ones; the output may share the input's buffers.
const clap::PluginAudioPorts kAudioPorts{
    [](const clap::Plugin*, bool) -> std::uint32_t { return 1; },
    [](const clap::Plugin*, std::uint32_t index, bool isInput, clap::AudioPortInfo* info) {
        if (index != 0 || !info) return false;
        *info = {};
        info->id = 0;
        copyText(info->name, isInput ? "Main in" : "Main out", sizeof info->name);
        info->flags = clap::kAudioPortIsMain;
        info->channelCount = 2;
        info->portType = clap::kPortStereo;
        info->inPlacePair = 0;
        return true;
    },
};

std::uint32_t parameterFlags(std::int32_t index) {
    const std::uint32_t flags = EffectAdapter::flags(index);
    std::uint32_t clapFlags = 0;
    if (flags & kParameterAutomatable) clapFlags |= clap::kParamIsAutomatable;
    if (flags & kParameterStepped) clapFlags |= clap::kParamIsStepped;
    if (flags & kParameterBypass) clapFlags |= clap::kParamIsBypass;
    return clapFlags;
}

const clap::PluginParams kParams{
    [](const clap::Plugin*) -> std::uint32_t { return kNumParameters; },
    [](const clap::Plugin*, std::uint32_t index, clap::ParamInfo* info) {
        if (index >= static_cast<std::uint32_t>(kNumParameters) || !info) return false;
        const auto parameter = static_cast<std::int32_t>(index);
        *info = {};
        info->id = index;
        info->flags = parameterFlags(parameter);
        copyText(info->name, EffectAdapter::name(parameter), sizeof info->name);
        info->minValue = 0.0;
        info->maxValue = 1.0;
        info->defaultValue = EffectAdapter::defaultValue(parameter);
        return true;
    },
    [](const clap::Plugin* p, clap::Id id, double* value) { return value && of(p).paramValue(id, *value); },
    [](const clap::Plugin*, clap::Id id, double value, char* text, std::uint32_t capacity) {
        if (id >= static_cast<clap::Id>(kNumParameters) || !text || capacity == 0) return false;
        // The VST 2 edition's display text, from the same code.
        EffectAdapter::displayText(static_cast<std::int32_t>(id), static_cast<float>(value), text, capacity);
        return true;
    },
    [](const clap::Plugin*, clap::Id id, const char* text, double* value) {
        if (id >= static_cast<clap::Id>(kNumParameters) || !value) return false;
        const std::optional<float> parsed = EffectAdapter::valueFromText(static_cast<std::int32_t>(id), text);
        if (parsed) *value = *parsed;
        return parsed.has_value();
    },
    [](const clap::Plugin* p, const clap::InputEvents* in, const clap::OutputEvents* out) { of(p).flush(in, out); },
};

const clap::PluginState kState{
    [](const clap::Plugin* p, const clap::OutputStream* stream) { return stream && of(p).saveState(*stream); },
    [](const clap::Plugin* p, const clap::InputStream* stream) { return stream && of(p).loadState(*stream); },
};

const clap::PluginLatency kLatency{[](const clap::Plugin*) -> std::uint32_t { return 0; }};

const clap::PluginGui kGui{
    [](const clap::Plugin* p, const char* api, bool floating) { return of(p).guiApiSupported(api, floating); },
    [](const clap::Plugin*, const char** api, bool* floating) {
        if (!api || !floating) return false;
#ifdef _WIN32
        *api = clap::kWindowApiWin32;
#else
        *api = clap::kWindowApiX11;
#endif
        *floating = false;
        return true;
    },
    [](const clap::Plugin* p, const char* api, bool floating) { return of(p).createGui(api, floating); },
    [](const clap::Plugin* p) { of(p).destroyGui(); },
    [](const clap::Plugin* p, double scale) { return of(p).setGuiScale(scale); },
    [](const clap::Plugin* p, std::uint32_t* width, std::uint32_t* height) {
        return width && height && of(p).guiSize(*width, *height);
    },
    [](const clap::Plugin*) { return false; },                                   // can_resize
    [](const clap::Plugin*, clap::GuiResizeHints* hints) {                        // get_resize_hints
        if (!hints) return false;
        *hints = {};  // a fixed size
        return true;
    },
    [](const clap::Plugin* p, std::uint32_t* width, std::uint32_t* height) {    // adjust_size
        return width && height && of(p).guiSize(*width, *height);
    },
    [](const clap::Plugin* p, std::uint32_t width, std::uint32_t height) {      // set_size
        std::uint32_t w = 0, h = 0;
        return of(p).guiSize(w, h) && w == width && h == height;
    },
    [](const clap::Plugin* p, const clap::Window* window) { return window && of(p).setGuiParent(*window); },
    [](const clap::Plugin*, const clap::Window*) { return false; },              // set_transient
    [](const clap::Plugin*, const char*) {},                                     // suggest_title
    [](const clap::Plugin*) { return true; },                                    // show
    [](const clap::Plugin*) { return true; },                                    // hide
};

const clap::PluginTimerSupport kTimerSupport{
    [](const clap::Plugin* p, clap::Id timer) { of(p).onTimer(timer); },
};

#ifndef _WIN32
const clap::PluginPosixFdSupport kPosixFdSupport{
    [](const clap::Plugin* p, int fd, std::uint32_t flags) { of(p).onFd(fd, flags); },
};
#endif

}  // namespace

const void* clapExtension(const char* id) {
    if (!id) return nullptr;
    struct Offered {
        const char* id;
        const void* table;
    };
    static const Offered offered[] = {
        {clap::kExtAudioPorts, &kAudioPorts}, {clap::kExtParams, &kParams},
        {clap::kExtState, &kState},           {clap::kExtLatency, &kLatency},
        {clap::kExtGui, &kGui},               {clap::kExtTimerSupport, &kTimerSupport},
#ifndef _WIN32
        {clap::kExtPosixFdSupport, &kPosixFdSupport},
#endif
    };
    for (const Offered& extension : offered)
        if (std::strcmp(extension.id, id) == 0) return extension.table;
    return nullptr;
}
