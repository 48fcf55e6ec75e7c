// The Windows build's smoke test, run under wine: loads PektChorus.dll with LoadLibrary as a host
// does, checks its exports, resources and effect record, and writes the reference renders for the
// Linux build to compare with (one raw float file per scenario in the folder given as argument).
// With --editor it opens the plug-in's editor in a window of its own instead, clicks two LEDs
// with mouse messages and checks that the parameters changed and reached the host.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_layout.h"
#include "host/vst2/aeffect.h"
#include "tests/support/reference_render.h"
#include "tests/windows/windows_test_support.h"

namespace {

struct Automation {
    VstInt32 index;
    float value;
};
std::vector<Automation> automation;  // what the instance reported, in order

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    if (opcode == audioMasterAutomate) automation.push_back({index, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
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
    for (const layout::Scale& scale : layout::kScales) {
        for (const layout::Bitmap& editorBitmap : layout::kBitmaps) {
            const int id = editorBitmap.id + scale.idOffset;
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
// opens only when every one of them loads, at scale 1 and at the scale a host announces.
void checkEditor(AEffect* effect) {
    struct Step {
        float announced;  // 0: no announcement
        int width, height;
    };
    for (const Step& step : {Step{0.0f, 340, 200}, Step{1.5f, 510, 300}}) {
        const std::string size = std::to_string(step.width) + " x " + std::to_string(step.height);
        if (step.announced > 0.0f) {
            check(effect->dispatcher(effect, effVendorSpecific, kVendorIndexPreS, kVendorValueAeCs, nullptr,
                                     step.announced) == 1,
                  "the editor takes the host's scale");
        }
        ERect* rect = nullptr;
        check(effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f) == 1 && rect &&
                  rect->right == step.width && rect->bottom == step.height,
              "editor rectangle " + size);
        check(effect->dispatcher(effect, effEditOpen, 0, 0, nullptr, 0.0f) == 1,
              "editor opens at " + size + " with all its bitmaps");
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    }
}

// --- the editor in a real window ---------------------------------------------------------------

// The host's message loop and its idle timer, until the condition holds or time is up.
bool idleUntil(AEffect* effect, const std::function<bool()>& done, int milliseconds = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The LEDs of the editor and how a click changes their parameters.
struct LedClick {
    const char* name;
    int x, y;  // the middle of the LED
    VstInt32 index;
};
constexpr LedClick kLedClicks[] = {
    {"Stereo LED", 145, 75, 8},  // StereoVoices follows the LED
    {"On LED", 22, 27, 6},       // Bypass is 1 - the LED's value
};

// Opens the editor in a window of ours, at the scale the host announces (0: none), clicks the
// LEDs and closes everything again. 0 passed, 1 failed.
int runEditorCheck(HMODULE module, AEffect* effect, int holdSeconds, double scale) {
    check((effect->flags & effFlagsHasEditor) != 0, "effFlagsHasEditor");
    if (scale > 0.0) {
        check(effect->dispatcher(effect, effVendorSpecific, kVendorIndexPreS, kVendorValueAeCs, nullptr,
                                 static_cast<float>(scale)) == 1,
              "the editor takes the host's scale");
    }
    const double factor = scale > 0.0 ? scale : 1.0;
    ERect* rect = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    if (!check(rect != nullptr, "effEditGetRect")) return 1;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    check(width == layout::scaled(340, factor) && height == layout::scaled(200, factor),
          "the editor is 340 x 200 times the scale");
    HWND host = makeHostWindow(width, height);
    if (!check(host != nullptr, "host window")) return 1;
    check(effect->dispatcher(effect, effEditOpen, 0, 0, host, 0.0f) != 0, "effEditOpen");
    idleUntil(effect, [] { return false; }, 100);
    HWND editor = GetWindow(host, GW_CHILD);
    if (!check(editor != nullptr, "the editor opens a window with controls")) {
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        DestroyWindow(host);
        return 1;
    }
    char className[256] = {};
    GetClassNameA(editor, className, sizeof className);
    RECT client{};
    GetClientRect(editor, &client);
    check(client.right == width && client.bottom == height, "the editor's window has the editor's size");
    check(reinterpret_cast<HMODULE>(GetClassLongPtrA(editor, GCLP_HMODULE)) == module,
          "the editor's window class belongs to the plug-in's module");
    std::printf("editor window up: class %s\n", className);
    std::fflush(stdout);

    for (const LedClick& led : kLedClicks) {
        automation.clear();
        const float before = effect->getParameter(effect, led.index);
        const float expected = before > 0.5f ? 0.0f : 1.0f;
        const int x = layout::scaled(led.x, factor), y = layout::scaled(led.y, factor);
        PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        const bool changed = idleUntil(effect, [&] { return effect->getParameter(effect, led.index) == expected; });
        check(changed, std::string("a click on the ") + led.name + " changes parameter " + std::to_string(led.index));
        bool reported = false;
        for (const Automation& a : automation) reported |= a.index == led.index && a.value == expected;
        check(reported, std::string("the host is told of the ") + led.name + " click (audioMasterAutomate)");
        std::printf("%s: parameter %d %g -> %g\n", led.name, led.index, before,
                    effect->getParameter(effect, led.index));
    }

    if (holdSeconds > 0) idleUntil(effect, [] { return false; }, holdSeconds * 1000);
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    check(GetWindow(host, GW_CHILD) == nullptr, "effEditClose removes the editor's window");
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    check(!GetClassInfoExA(module, className, &info),
          "the editor's window class is unregistered after the last window closed");
    DestroyWindow(host);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool editorMode = argc >= 2 && std::strcmp(argv[1], "--editor") == 0;
    int holdSeconds = 0;
    double scale = 0.0;
    for (int i = 2; editorMode && i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) holdSeconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::atof(argv[++i]);
    }
    if (argc != 2 && !editorMode) {
        std::fprintf(stderr, "usage: pektchorus-windows-host RENDER_FOLDER\n"
                             "       pektchorus-windows-host --editor [--hold SECONDS] [--scale S]\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(besideThisProgram("PektChorus.dll").c_str());
    if (!module) {
        std::fprintf(stderr, "FAILED: LoadLibrary %s: error %lu\n", besideThisProgram("PektChorus.dll").c_str(), GetLastError());
        return 1;
    }
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(
        reinterpret_cast<void*>(GetProcAddress(module, "main")));
    if (editorMode) {
        AEffect* effect = entry ? entry(hostCallback) : nullptr;
        if (!check(effect != nullptr, "main makes an instance")) return 1;
        const int result = runEditorCheck(module, effect, holdSeconds, scale);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        check(FreeLibrary(module) != 0, "FreeLibrary");
        if (failures) return 1;
        if (result == 0) std::printf("windows host editor: all checks passed\n");
        return result;
    }
    const std::string renderFolder = argv[1];
    const std::vector<std::string> names = exportedNames(module);
    check(names.size() == 1 && names[0] == "main", "the only export is main");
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
