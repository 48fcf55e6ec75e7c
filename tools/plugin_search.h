// Where pektchorus-render looks for the plug-in when --plugin does not name it: beside the
// program (a build folder), in ../lib/vst from an installed program's bin folder, then the folders Linux VST 2 hosts scan, in the order hosts use.
#pragma once

#include <string>
#include <vector>

// The inputs of the search, read from the process by currentPluginSearchPlaces() and given
// explicitly by tests.
struct PluginSearchPlaces {
    std::string programFolder;  // empty: unknown
    // Where an installed program's plug-in lies: PREFIX/lib/vst beside PREFIX/bin; empty for a
    // program outside a bin folder (a build folder).
    std::string installedFolder;
    std::string vstPath;        // VST_PATH, colon-separated
    std::string lxvstPath;      // LXVST_PATH, colon-separated
    std::string home;           // empty: no ~/.vst
    std::vector<std::string> systemFolders{"/usr/local/lib/vst", "/usr/lib/vst"};
};

inline constexpr const char* kPluginFileName = "PektChorus.so";

PluginSearchPlaces currentPluginSearchPlaces();

// The folders searched, in order, without duplicates.
std::vector<std::string> pluginSearchFolders(const PluginSearchPlaces& places);

// explicitPath when given (loading reports whether it exists), else the first regular file named
// PektChorus.so in the search folders. Throws ToolError naming every folder when none has it.
std::string findPlugin(const std::string& explicitPath, const PluginSearchPlaces& places);
