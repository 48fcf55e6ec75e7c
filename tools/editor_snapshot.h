// --editor-png: a picture of the plug-in's editor as it looks with the current values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LoadedPlugin;
class ReplacingFile;

// Whether the loaded plug-in is this product's own build (its identity, as its editor is read
// from its objects only then).
bool isOwnPlugin(LoadedPlugin& plugin);

struct EditorPicture {
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row from the top
    int width = 0;
    int height = 0;
};

// Opens the editor through the dispatcher (size from effEditGetRect), lets it draw in memory,
// keeps the pixels and closes it again. A `scale` above 0 is announced to the editor as hosts
// announce theirs (effVendorSpecific), which rounds it to the nearest scale it draws. Throws
// ToolError for another plug-in, or where the editor draws nothing.
EditorPicture drawEditorPicture(LoadedPlugin& plugin, double scale = 0.0);

// Writes the picture as a PNG into the file the picture's target opened (not yet committed).
// Throws ToolError naming `label` when a write fails.
void writeEditorPicture(const EditorPicture& picture, ReplacingFile& file, const std::string& label);
