// The picture the VST 2 editor draws in memory, the reference every other host's window is
// compared with.
#pragma once

#include <utility>
#include <vector>

#include "editor/chorus_editor.h"
#include "tests/support/plugin_host.h"

// At the host's announced `scale` (0: none), after the host set these values (by parameter name)
// while it was open.
inline std::vector<CPixel> vst2EditorPicture(float scale, const std::vector<std::pair<const char*, float>>& settings = {}) {
    PluginInstance plugin;
    if (scale > 0.0f) plugin.dispatch(effVendorSpecific, kVendorIndexPreS, kVendorValueAeCs, nullptr, scale);
    plugin.dispatch(effEditOpen, 0, 0, nullptr);
    for (const auto& [name, value] : settings) {
        for (VstInt32 i = 0; i < kNumParameters; ++i)
            if (plugin.text(effGetParamName, i) == name) plugin.setParameter(i, value);
    }
    plugin.dispatch(effEditIdle);
    const auto* editor = static_cast<ChorusEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());
    const CFrame* frame = editor->getFrame();
    std::vector<CPixel> pixels(frame->getPixels(), frame->getPixels() + frame->getWidth() * frame->getHeight());
    plugin.dispatch(effEditClose);
    return pixels;
}
