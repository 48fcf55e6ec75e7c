// The Windows PektChorus.clap under wine, through the project's CLAP test host: the export, the
// factory, the render scenarios (written for the Linux build to compare, one raw float file each
// in the folder given as argument), and with --editor the editor in a window of ours, run by the
// host's timer, a click on the On LED reaching the host as a value event.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/clap_reference_render.h"
#include "tests/support/clap_test_host.h"
#include "tests/windows/windows_test_support.h"

namespace {

// The host's message loop and its timers, until the condition holds or five seconds pass.
bool runHostLoop(ClapInstance& instance, ClapTestHost& host, const std::function<bool()>& done) {
    const auto* timers = instance.extension<clap::PluginTimerSupport>(clap::kExtTimerSupport);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        for (const auto& [id, period] : host.timers) timers->onTimer(instance.get(), id);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void runEditorCheck(const ClapLibrary& library) {
    ClapHostOffers withoutTimers;
    withoutTimers.timers = false;
    ClapTestHost bare(withoutTimers);
    ClapInstance refused(library, bare);
    check(!refused.gui()->create(refused.get(), "win32", false), "no editor for a host without timers");

    ClapTestHost host;
    ClapInstance instance(library, host);
    const clap::PluginGui* gui = instance.gui();
    check(!gui->isApiSupported(instance.get(), "x11", false), "x11 is not offered on Windows");
    if (!check(gui->create(instance.get(), "win32", false), "gui create win32")) return;
    std::uint32_t width = 0, height = 0;
    check(gui->getSize(instance.get(), &width, &height) && width == 340 && height == 200, "the size is 340 x 200");
    HWND window = makeHostWindow(static_cast<int>(width), static_cast<int>(height));
    clap::Window parent{};
    parent.api = "win32";
    parent.win32 = window;
    if (!check(gui->setParent(instance.get(), &parent), "set_parent")) return;
    check(host.timers.size() == 1, "the editor registers one timer");
    HWND editor = GetWindow(window, GW_CHILD);
    check(editor != nullptr, "the editor's window is a child of the host's");

    PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(22, 27));  // the On LED
    PostMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(22, 27));
    check(runHostLoop(instance, host, [&] { return instance.value("Bypass") == 1.0; }), "the click sets Bypass");
    ClapEventSink sink;
    instance.flush(nullptr, &sink);
    check(sink.sent.size() == 1 && sink.sent[0].type == clap::kEventParamValue &&
              sink.sent[0].param == instance.paramId("Bypass") && sink.sent[0].value == 1.0,
          "the host gets the click as one value event");
    gui->destroy(instance.get());
    check(GetWindow(window, GW_CHILD) == nullptr && host.timers.empty(), "destroy removes the window and the timer");
    DestroyWindow(window);
    std::printf("clap editor: opened, clicked, closed\n");
}

}  // namespace

int main(int argc, char** argv) {
    const ClapLibrary library(besideThisProgram("PektChorus.clap"));
    if (!check(library.entry != nullptr, "clap_entry is exported") ||
        !check(library.factory != nullptr, "the entry gives the plug-in factory"))
        return 1;
    check(library.factory->getPluginCount(library.factory) == 1, "one plug-in");
    const clap::PluginDescriptor* descriptor = library.factory->getPluginDescriptor(library.factory, 0);
    check(descriptor && std::strcmp(descriptor->id, "com.brannelaudio.pektchorus") == 0, "the plug-in's id");

    if (argc > 1 && std::string(argv[1]) == "--editor") {
        runEditorCheck(library);
    } else if (argc > 1) {
        const std::string folder = argv[1];
        CreateDirectoryA(folder.c_str(), nullptr);
        for (const RenderScenario& scenario : kRenderScenarios) {
            ClapTestHost host;
            ClapInstance instance(library, host);
            if (!check(static_cast<bool>(instance), "an instance")) continue;
            const std::string path = folder + "/" + scenario.name + ".f32";
            check(writeFloats(path, renderClapScenario(instance, scenario)), "write " + path);
            std::printf("rendered %s\n", path.c_str());
        }
    }
    if (failures) return 1;
    std::printf("windows clap host: all checks passed\n");
    return 0;
}
