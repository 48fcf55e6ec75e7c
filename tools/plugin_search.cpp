#include "tools/plugin_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "tools/tool_error.h"

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void addFolder(std::vector<std::string>& folders, const std::string& folder) {
    if (folder.empty()) return;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

// Empty entries (a leading, trailing or doubled colon) name no folder.
void addPathList(std::vector<std::string>& folders, std::string_view list) {
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        addFolder(folders, std::string(list.substr(0, colon)));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

PluginSearchPlaces currentPluginSearchPlaces() {
    PluginSearchPlaces places;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        places.programFolder = program.parent_path().string();
        if (program.parent_path().filename() == "bin") {
            places.installedFolder = (program.parent_path().parent_path() / "lib" / "vst").string();
        }
    }
    places.vstPath = environment("VST_PATH");
    places.lxvstPath = environment("LXVST_PATH");
    places.home = environment("HOME");
    return places;
}

std::vector<std::string> pluginSearchFolders(const PluginSearchPlaces& places) {
    std::vector<std::string> folders;
    addFolder(folders, places.programFolder);
    addFolder(folders, places.installedFolder);
    addPathList(folders, places.vstPath);
    addPathList(folders, places.lxvstPath);
    if (!places.home.empty()) addFolder(folders, places.home + "/.vst");
    for (const std::string& folder : places.systemFolders) addFolder(folders, folder);
    return folders;
}

std::string findPlugin(const std::string& explicitPath, const PluginSearchPlaces& places) {
    if (!explicitPath.empty()) return explicitPath;
    std::string searched;
    for (const std::string& folder : pluginSearchFolders(places)) {
        const std::string candidate = folder + "/" + kPluginFileName;
        if (isRegularFile(candidate)) return candidate;
        searched += (searched.empty() ? "" : ", ") + folder;
    }
    throw ToolError(std::string("cannot find ") + kPluginFileName + " in " +
                    (searched.empty() ? "any folder" : searched) + "; use --plugin PATH");
}
