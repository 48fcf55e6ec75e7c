// The Windows VST 3 bundle under wine, through the project's VST 3 test host: the exports and the
// factory (the class id in the GUID order Windows hosts store), the render scenarios (written for
// the Linux build to compare, one raw float file each in the folder given as argument), and with
// --editor the view in a window of ours, redrawn by its timer on our message loop, a click on the
// On LED reaching the host as an edit.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "formats/vst3/vst3_class.h"
#include "tests/support/vst3_reference_render.h"
#include "tests/support/vst3_test_host.h"
#include "tests/windows/windows_test_support.h"

using namespace vst3_test;

namespace {

// The host's message loop, until the condition holds or five seconds pass.
bool runMessageLoop(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void runEditorCheck(const Module& module) {
    Instance instance(module, kVst3ClassUid);
    if (!check(static_cast<bool>(instance), "an instance")) return;
    IPlugView* view = instance.controller->createView("editor");
    if (!check(view != nullptr, "createView(\"editor\")")) return;
    check(view->isPlatformTypeSupported("HWND") == kResultTrue, "HWND is supported");
    check(view->isPlatformTypeSupported("X11EmbedWindowID") != kResultTrue, "X11 is not offered on Windows");
    PlugFrame frame;
    view->setFrame(&frame);
    ViewRect rect{};
    check(view->getSize(&rect) == kResultOk && rect.right == 340 && rect.bottom == 200, "the size is 340 x 200");
    HWND window = makeHostWindow(340, 200);
    if (!check(view->attached(window, "HWND") == kResultOk, "attached")) return;
    HWND editor = GetWindow(window, GW_CHILD);
    check(editor != nullptr, "the editor's window is a child of the host's");

    PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(22, 27));  // the On LED
    PostMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(22, 27));
    check(runMessageLoop([&] { return instance.value("Bypass") == 1.0 && instance.handler.edits.size() >= 3; }),
          "the click sets Bypass");
    const ParamID bypass = instance.id("Bypass");
    check(instance.handler.edits == std::vector<Edit>{{'b', bypass, 0.0}, {'p', bypass, 1.0}, {'e', bypass, 0.0}},
          "the host gets the click as one begin, perform and end edit");
    check(view->removed() == kResultOk, "removed");
    check(GetWindow(window, GW_CHILD) == nullptr, "removed takes the window away");
    view->setFrame(nullptr);
    view->release();
    DestroyWindow(window);
    std::printf("vst3 editor: opened, clicked, closed\n");
}

}  // namespace

int main(int argc, char** argv) {
    const Module module(besideThisProgram("PektChorus.vst3\\Contents\\x86_64-win\\PektChorus.vst3"));
    if (!check(module.factory != nullptr, "GetPluginFactory gives the factory")) return 1;
    check(module.factory->countClasses() == 1, "one class");
    PClassInfo info{};
    // The FUID's words 71103CCF C4974A9F ... in the GUID's memory order.
    const unsigned char windowsOrder[16] = {0xCF, 0x3C, 0x10, 0x71, 0x97, 0xC4, 0x9F, 0x4A,
                                            0x92, 0x82, 0x0D, 0x32, 0xE0, 0xE8, 0x89, 0x21};
    check(module.factory->getClassInfo(0, &info) == kResultOk && std::memcmp(info.cid, windowsOrder, 16) == 0 &&
              std::strcmp(info.name, "PektChorus") == 0 && std::strcmp(info.category, "Audio Module Class") == 0,
          "the class, its id in GUID order");
    void* object = nullptr;
    check(module.factory->createInstance(uidChars(kVst3ClassUid), uidChars(IPlugView::iid), &object) == kNoInterface &&
              static_cast<unsigned>(kNoInterface) == 0x80004002u,
          "an interface it lacks is refused with the COM code");

    if (argc > 1 && std::string(argv[1]) == "--editor") {
        runEditorCheck(module);
    } else if (argc > 1) {
        const std::string folder = argv[1];
        CreateDirectoryA(folder.c_str(), nullptr);
        for (const RenderScenario& scenario : kRenderScenarios) {
            Instance instance(module, kVst3ClassUid);
            if (!check(static_cast<bool>(instance), "an instance")) continue;
            const std::string path = folder + "/" + scenario.name + ".f32";
            check(writeFloats(path, renderVst3Scenario(instance, scenario)), "write " + path);
            std::printf("rendered %s\n", path.c_str());
        }
    }
    if (failures) return 1;
    std::printf("windows vst3 host: all checks passed\n");
    return 0;
}
