// The Windows build's smoke test, run under wine: loads PektChorus.dll with LoadLibrary as a host
// does, checks its exports, resources and effect record, and writes the reference renders for the
// Linux build to compare with (one raw float file per scenario in the folder given as argument).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/vst2/aeffect.h"
#include "tests/support/reference_render.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The DLL is next to this program, whatever the current folder.
std::string pluginPath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + "PektChorus.dll";
}

// Names in the export directory of a loaded module.
std::vector<std::string> exportedNames(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    if (directory.Size == 0) return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
    check(exports->NumberOfFunctions == 1, "exactly one exported function");
    return names;
}

void checkBitmaps(HMODULE module) {
    for (int id = 128; id <= 132; ++id) {
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
        BITMAP info{};
        check(bitmap && GetObjectA(bitmap, sizeof info, &info) == sizeof info && info.bmWidth > 0,
              "bitmap resource " + std::to_string(id) + " loads");
        if (bitmap) {
            std::printf("bitmap %d: %ld x %ld\n", id, info.bmWidth, info.bmHeight);
            DeleteObject(bitmap);
        }
    }
}

void checkEffectRecord(AEffect* effect) {
    check(effect->magic == kEffectMagic, "effect magic");
    check(effect->numParams == 9 && effect->numPrograms == 16, "9 parameters, 16 programs");
    check(effect->numInputs == 2 && effect->numOutputs == 2, "2 inputs, 2 outputs");
    check(effect->uniqueID == fourCharCode('P', 'k', 'C', 'h'), "unique identifier");
    char name[256] = {};
    effect->dispatcher(effect, effGetEffectName, 0, 0, name, 0.0f);
    check(std::strcmp(name, "PektChorus") == 0, "effect name");
}

// The editor's bitmaps come from the DLL's BITMAP resources: a window drawn in memory (no parent)
// opens only when every one of them loads.
void checkEditor(AEffect* effect) {
    ERect* rect = nullptr;
    check(effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f) == 1 && rect && rect->right == 340 &&
              rect->bottom == 200,
          "editor rectangle 340 x 200");
    check(effect->dispatcher(effect, effEditOpen, 0, 0, nullptr, 0.0f) == 1, "editor opens with all its bitmaps");
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
}

bool writeFloats(const std::string& path, const std::vector<float>& samples) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(samples.data(), sizeof(float), samples.size(), file) == samples.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pektchorus-windows-host RENDER_FOLDER\n");
        return 2;
    }
    const std::string renderFolder = argv[1];
    HMODULE module = LoadLibraryA(pluginPath().c_str());
    if (!module) {
        std::fprintf(stderr, "FAILED: LoadLibrary %s: error %lu\n", pluginPath().c_str(), GetLastError());
        return 1;
    }
    const std::vector<std::string> names = exportedNames(module);
    check(names.size() == 1 && names[0] == "main", "the only export is main");
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(
        reinterpret_cast<void*>(GetProcAddress(module, "main")));
    check(entry != nullptr, "GetProcAddress main");
    checkBitmaps(module);

    CreateDirectoryA(renderFolder.c_str(), nullptr);
    for (const RenderScenario& scenario : kRenderScenarios) {
        AEffect* effect = entry ? entry(hostCallback) : nullptr;
        check(effect != nullptr, "main makes an instance");
        if (!effect) break;
        checkEffectRecord(effect);
        checkEditor(effect);
        const std::vector<float> output = renderScenario(effect, scenario);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        const std::string path = renderFolder + "/" + scenario.name + ".f32";
        check(writeFloats(path, output), "write " + path);
        std::printf("rendered %s\n", path.c_str());
    }
    check(FreeLibrary(module) != 0, "FreeLibrary");
    if (failures) return 1;
    std::printf("windows host: all checks passed\n");
    return 0;
}
