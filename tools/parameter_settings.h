// Applies --program and --set to a loaded plug-in, resolving names through what the plug-in
// itself reports, as a host's automation lane would.
#pragma once

#include <string>

#include "tools/render_options.h"

class LoadedPlugin;

// The index a --set key means: digits are an index, anything else a name compared without
// regard to case. Throws UsageError for a name or index the plug-in does not have.
int resolveParameter(LoadedPlugin& plugin, const std::string& key);

// Selects the program (if any), then sets each value in order. Throws UsageError first, before
// changing anything, if a program or parameter does not exist.
void applyProgramAndSettings(LoadedPlugin& plugin, const RenderOptions& options);
