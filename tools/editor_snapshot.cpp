#include "tools/editor_snapshot.h"

#include <cstdlib>

#include "core/chorus_effect.h"
#include "core/identity.h"
#include "host/gui/aeff_gui_editor.h"
#include "host/gui/frame.h"
#include "host/vst2/audio_effect.h"
#include "tools/loaded_plugin.h"
#include "tools/png_file.h"
#include "tools/replacing_file.h"
#include "tools/tool_error.h"

namespace {

// The picture is read from the plug-in's own objects, which only this product's build lays out
// as this tool expects: another plug-in is refused before its editor is opened.
void checkIdentity(LoadedPlugin& plugin) {
    if (!isOwnPlugin(plugin)) {
        throw ToolError("--editor-png draws only the " + std::string(kEffectName) +
                        " editor; '" + plugin.path() + "' is another plug-in");
    }
}

}  // namespace

bool isOwnPlugin(LoadedPlugin& plugin) {
    return plugin.effect()->uniqueID == ChorusEffect::kUniqueId &&
           plugin.text(effGetVendorString) == kVendorName &&
           plugin.text(effGetEffectName) == kEffectName;
}

EditorPicture drawEditorPicture(LoadedPlugin& plugin, double scale) {
    checkIdentity(plugin);
    if (scale > 0.0) {
        // Announced as a host announces its scale, before the editor opens. The user's own
        // setting would come first in any host; here the command line is the user's choice.
        unsetenv("PEKTCHORUS_UI_SCALE");
        if (plugin.dispatch(effVendorSpecific, kVendorIndexPreS, kVendorValueAeCs, nullptr,
                            static_cast<float>(scale)) != 1) {
            throw ToolError("the editor of '" + plugin.path() + "' did not take the scale " + std::to_string(scale));
        }
    }
    // A null parent window asks the editor for a frame drawn in memory only. The frame is read
    // through inline accessors, so none of the plug-in's code is linked into this tool.
    if (!plugin.dispatch(effEditOpen)) throw ToolError("the editor of '" + plugin.path() + "' did not open");
    plugin.dispatch(effEditIdle);
    auto* editor = static_cast<AEffGUIEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());
    const CFrame* frame = editor ? editor->getFrame() : nullptr;
    EditorPicture picture;
    if (frame) {
        picture.width = frame->getWidth();
        picture.height = frame->getHeight();
        const std::uint32_t* pixels = frame->getPixels();
        picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(picture.width) *
                                                   static_cast<std::size_t>(picture.height));
    }
    plugin.dispatch(effEditClose);
    if (!frame) throw ToolError("the editor of '" + plugin.path() + "' built no picture");
    return picture;
}

void writeEditorPicture(const EditorPicture& picture, ReplacingFile& file, const std::string& label) {
    const std::string failure =
        writeRgbPng(file.descriptor(), picture.pixels.data(), picture.width, picture.height);
    if (!failure.empty()) throw ToolError("cannot write " + label + ": " + failure);
}
