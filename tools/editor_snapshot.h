// --editor-png: a picture of the plug-in's editor as it looks with the current values.
#pragma once

#include <string>

class LoadedPlugin;

// Opens the editor through the dispatcher (size from effEditGetRect), lets it draw, writes the
// pixels as a PNG and closes it again. A `scale` above 0 is announced to the editor as hosts
// announce theirs (effVendorSpecific), which rounds it to the nearest scale it draws. Throws
// ToolError on failure.
void writeEditorPng(LoadedPlugin& plugin, const std::string& path, double scale = 0.0);
