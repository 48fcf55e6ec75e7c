#include "tools/plugin_info.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/editor_snapshot.h"
#include "tools/loaded_plugin.h"

namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "PkCh" for an identifier of four printable characters, else only the number.
std::string uniqueIdText(VstInt32 id) {
    const auto bits = static_cast<std::uint32_t>(id);
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>((bits >> shift) & 0xff);
        if (!std::isprint(c)) return std::to_string(id);
        text += static_cast<char>(c);
    }
    char number[32];
    std::snprintf(number, sizeof number, " (0x%08x)", bits);
    return "'" + text + "'" + number;
}

std::string flagsText(VstInt32 flags) {
    std::string text;
    const auto add = [&](VstInt32 bit, const char* name) {
        if (flags & bit) text += (text.empty() ? "" : ", ") + std::string(name);
    };
    add(effFlagsHasEditor, "editor");
    add(effFlagsHasVu, "vu");
    add(effFlagsCanMono, "mono");
    add(effFlagsCanReplacing, "processReplacing");
    return text.empty() ? "none" : text;
}

std::string pinFlagsText(VstInt32 flags) {
    std::string text = std::to_string(flags);
    if (flags & kVstPinIsActive) text += " active";
    if (flags & kVstPinIsStereo) text += " stereo";
    return text;
}

void printPins(std::FILE* stream, LoadedPlugin& plugin, const char* title, VstInt32 count,
               VstInt32 opcode) {
    std::fprintf(stream, "%s %d\n", title, static_cast<int>(count));
    for (VstInt32 index = 0; index < count; ++index) {
        VstPinProperties pin{};
        if (plugin.dispatch(opcode, index, 0, &pin) == 0) {
            std::fprintf(stream, "  %d  (no properties)\n", static_cast<int>(index));
            continue;
        }
        pin.label[sizeof pin.label - 1] = '\0';
        std::fprintf(stream, "  %d  %-16s flags %s\n", static_cast<int>(index),
                     quoted(pin.label).c_str(), pinFlagsText(pin.flags).c_str());
    }
}

}  // namespace

void printPluginInfo(std::FILE* stream, LoadedPlugin& plugin) {
    AEffect* effect = plugin.effect();
    std::fprintf(stream, "plug-in     %s\n", plugin.path().c_str());
    std::fprintf(stream, "effect      \"%s\"\n", plugin.text(effGetEffectName).c_str());
    std::fprintf(stream, "product     \"%s\"\n", plugin.text(effGetProductString).c_str());
    std::fprintf(stream, "vendor      \"%s\", version %ld\n",
                 plugin.text(effGetVendorString).c_str(),
                 static_cast<long>(plugin.dispatch(effGetVendorVersion)));
    std::fprintf(stream, "unique id   %s\n", uniqueIdText(effect->uniqueID).c_str());
    const VstIntPtr category = plugin.dispatch(effGetPlugCategory);
    std::fprintf(stream, "category    %ld%s\n", static_cast<long>(category),
                 category == kPlugCategEffect ? " (effect)" : "");
    std::fprintf(stream, "VST version %ld, record version %d\n",
                 static_cast<long>(plugin.dispatch(effGetVstVersion)),
                 static_cast<int>(effect->version));
    std::fprintf(stream, "flags       %s\n", flagsText(effect->flags).c_str());
    // Another plug-in may answer the editor's size only by opening the display, and crash where
    // there is none: it is asked only where a display is named.
    const char* display = std::getenv("DISPLAY");
    const bool displayNamed = display && *display;
    if ((effect->flags & effFlagsHasEditor) && !displayNamed && !isOwnPlugin(plugin)) {
        std::fprintf(stream, "editor      (its size is asked only with a display)\n");
    } else if (effect->flags & effFlagsHasEditor) {
        ERect* rect = nullptr;
        if (plugin.dispatch(effEditGetRect, 0, 0, &rect) && rect) {
            std::fprintf(stream, "editor      %d x %d\n", rect->right - rect->left,
                         rect->bottom - rect->top);
        }
    }
    printPins(stream, plugin, "inputs ", effect->numInputs, effGetInputProperties);
    printPins(stream, plugin, "outputs", effect->numOutputs, effGetOutputProperties);

    std::fprintf(stream, "parameters  %d\n", static_cast<int>(effect->numParams));
    std::fprintf(stream, "  %-3s %-14s %-10s %-10s %s\n", "#", "name", "value", "display", "label");
    for (VstInt32 index = 0; index < effect->numParams; ++index) {
        std::fprintf(stream, "  %-3d %-14s %-10.6f %-10s %s\n", static_cast<int>(index),
                     plugin.text(effGetParamName, index).c_str(),
                     static_cast<double>(effect->getParameter(effect, index)),
                     plugin.text(effGetParamDisplay, index).c_str(),
                     plugin.text(effGetParamLabel, index).c_str());
    }

    const auto current = static_cast<VstInt32>(plugin.dispatch(effGetProgram));
    std::fprintf(stream, "programs    %d, current %d \"%s\"\n",
                 static_cast<int>(effect->numPrograms), static_cast<int>(current),
                 plugin.text(effGetProgramName).c_str());
    for (VstInt32 index = 0; index < effect->numPrograms; ++index) {
        std::vector<char> name(512, '\0');
        const bool answered = plugin.dispatch(effGetProgramNameIndexed, index, 0, name.data()) != 0;
        name.back() = '\0';
        std::fprintf(stream, "  %-3d %s\n", static_cast<int>(index),
                     answered ? quoted(name.data()).c_str() : "(no name)");
    }
}
