#include "tools/parameter_settings.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "tools/loaded_plugin.h"
#include "tools/lower_case.h"
#include "tools/tool_error.h"

namespace {

bool isDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "(the plug-in has 9: 0..8)"
std::string rangeText(VstInt32 count) {
    if (count <= 0) return "(the plug-in has none)";
    return "(the plug-in has " + std::to_string(count) + ": 0.." + std::to_string(count - 1) + ")";
}

}  // namespace

int resolveParameter(LoadedPlugin& plugin, const std::string& key) {
    const VstInt32 count = plugin.effect()->numParams;
    if (isDigits(key)) {
        // Longer than any count a record can hold: refused before conversion can overflow.
        const long index = key.size() > 9 ? -1 : std::stol(key);
        if (index < 0 || index >= count) {
            throw UsageError("unknown parameter index " + key + " " + rangeText(count));
        }
        return static_cast<int>(index);
    }
    const std::string wanted = lowerCase(key);
    std::string known;
    for (VstInt32 index = 0; index < count; ++index) {
        const std::string name = plugin.text(effGetParamName, index);
        if (lowerCase(name) == wanted) return index;
        known += (index ? ", " : "") + name;
    }
    throw UsageError("unknown parameter '" + key + "' (known: " + known + ")");
}

void applyProgramAndSettings(LoadedPlugin& plugin, const RenderOptions& options) {
    AEffect* effect = plugin.effect();
    if (options.program) {
        const int program = *options.program;
        if (program < 0 || program >= effect->numPrograms) {
            throw UsageError("program " + std::to_string(program) + " does not exist " +
                             rangeText(effect->numPrograms));
        }
    }
    std::vector<int> indices;
    for (const ParameterSetting& setting : options.settings) {
        indices.push_back(resolveParameter(plugin, setting.key));
    }

    if (options.program) plugin.dispatch(effSetProgram, 0, *options.program);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        effect->setParameter(effect, indices[i], options.settings[i].value);
    }
}
