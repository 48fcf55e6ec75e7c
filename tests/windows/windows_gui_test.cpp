// The Win32 back end in a real window under wine: the toolkit's test editor opened as a child of a
// host window made here, its pixels read back from the screen, clicks, drags, modifiers and keys
// sent as window messages, and the window class gone once the last editor window is.
#define NOMINMAX
#include "tests/support/toolkit_test_editor.h"

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace toolkit_test;

namespace {

int failures = 0;

#define CHECK(...) check((__VA_ARGS__), #__VA_ARGS__, __LINE__)

bool check(bool ok, const char* what, int line) {
    if (!ok) {
        std::fprintf(stderr, "FAILED (line %d): %s\n", line, what);
        ++failures;
    }
    return ok;
}

// The host's side: a top-level window that records the keys passed on to it.
class HostWindow {
public:
    HostWindow() {
        static const bool registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &HostWindow::procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            windowClass.lpszClassName = L"PektTestHost";
            return RegisterClassExW(&windowClass) != 0;
        }();
        if (!registered) return;
        window = CreateWindowExW(0, L"PektTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~HostWindow() {
        if (window) DestroyWindow(window);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND child() const { return window ? GetWindow(window, GW_CHILD) : nullptr; }

    HWND window = nullptr;
    static inline WPARAM lastKey = 0;

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_KEYDOWN) lastKey = wParam;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

void dispatchMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Runs the host's message loop and gives the editor idle calls, as a host's timer does, until
// the condition holds or time is up.
bool idleUntil(AEffGUIEditor* editor, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        dispatchMessages();
        if (editor) editor->idle();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// What the screen shows at a point of the window, as 0x00RRGGBB.
CPixel screenPixel(HWND window, int x, int y) {
    HDC context = GetDC(window);
    const COLORREF colour = GetPixel(context, x, y);
    ReleaseDC(window, context);
    if (colour == CLR_INVALID) return 0xdeadbeef;
    return (static_cast<CPixel>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

void postClick(HWND window, int x, int y, WPARAM modifiers = 0) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON | modifiers, at(x, y));
    PostMessageW(window, WM_LBUTTONUP, modifiers, at(x, y));
}

std::wstring classOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

bool classRegistered(const std::wstring& name) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &info) != 0;
}

bool hasEvent(TestEffect& effect, HostEvent wanted) {
    for (const HostEvent& event : effect.hostEvents())
        if (event == wanted) return true;
    return false;
}

struct Fixture {
    HostWindow host;
    TestEffect effect;
    TestEditor* editor;  // owned by the effect
    HWND child = nullptr;

    Fixture() : editor(new TestEditor(&effect)) { editor->setKnobMode(kLinearMode); }
    ~Fixture() { editor->close(); }

    bool open() {
        if (!check(host.window != nullptr, "host window", __LINE__)) return false;
        if (!check(editor->open(host.window) == 1, "editor opens", __LINE__)) return false;
        child = host.child();
        return check(child != nullptr && editor->getFrame()->hasWindow(), "child window", __LINE__) &&
               check(idleUntil(editor, [&] { return screenPixel(child, 5, 190) == panelPixel(5, 190); }),
                     "panel on screen", __LINE__);
    }
};

void opensAsAChildWindowAndShowsTheFramesPixels() {
    Fixture f;
    if (!f.open()) return;
    CHECK(GetParent(f.child) == f.host.window);
    CHECK(GetWindow(f.child, GW_HWNDNEXT) == nullptr);  // only one child
    CHECK(IsWindowVisible(f.child));
    RECT client{};
    GetClientRect(f.child, &client);
    CHECK(client.right == 340 && client.bottom == 200);
    POINT origin{0, 0};
    MapWindowPoints(f.child, f.host.window, &origin, 1);
    CHECK(origin.x == 0 && origin.y == 0);
    // Registered with the module that holds the toolkit, under a name of its own.
    CHECK(classOf(f.child).rfind(L"PektChorusFrame", 0) == 0);
    CHECK(reinterpret_cast<HMODULE>(GetClassLongPtrW(f.child, GCLP_HMODULE)) == GetModuleHandleW(nullptr));

    // The handle at value 0, the panel around it, the corner and the switch, read from the screen.
    CHECK(idleUntil(f.editor, [&] { return screenPixel(f.child, 27 + 8 - 1, 113 + 28 - 1) == kHandleLight; }));
    CHECK(screenPixel(f.child, 339, 199) == panelPixel(339, 199));
    CHECK(screenPixel(f.child, 20, 25) == kStripOff);

    // Painted over by someone else, the window repaints itself from the frame on WM_PAINT.
    HDC context = GetDC(f.child);
    RECT all{0, 0, 340, 200};
    FillRect(context, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(f.child, context);
    CHECK(screenPixel(f.child, 100, 100) == 0);
    InvalidateRect(f.child, nullptr, FALSE);
    UpdateWindow(f.child);
    CHECK(screenPixel(f.child, 100, 100) == panelPixel(100, 100));
    CHECK(screenPixel(f.child, 20, 25) == kStripOff);

    // A parameter change from the host shows at the next idle.
    f.effect.setParameter(0, 1.0f);
    CHECK(idleUntil(f.editor, [&] { return screenPixel(f.child, 27 + 8 - 1, 113 + 28 - 1) == panelPixel(34, 140); }));
}

void aClickTogglesTheSwitchThroughTheHost() {
    Fixture f;
    if (!f.open()) return;
    postClick(f.child, 20, 25);
    CHECK(idleUntil(f.editor, [&] { return screenPixel(f.child, 20, 25) == kStripOn; }));
    CHECK(f.editor->button->getValue() == 1.0f);
    CHECK(f.effect.params[6] == 1.0f);
    CHECK(hasEvent(f.effect, {audioMasterAutomate, 6, 1.0f}));
    postClick(f.child, 20, 25);
    CHECK(idleUntil(f.editor, [&] { return screenPixel(f.child, 20, 25) == kStripOff; }));
    CHECK(f.effect.params[6] == 0.0f);
}

// Drags on the first knob: press, one move, release, with the modifiers of each row.
void dragsFollowTheButtonsAndModifiers() {
    struct Case {
        const char* name;
        WPARAM modifiers;  // in the mouse messages
        bool alt;          // in the thread's key state
        CPoint to;
        float expected;
    };
    const Case cases[] = {
        {"plain", 0, false, {45, 31}, 0.5f},                    // 100 pixels up of 200
        {"shift", MK_SHIFT, false, {45, 31}, 100.0f / 300.0f},  // fine: 300 pixels
        {"alt", 0, true, {27, 113}, 1.0f / 3.0f},               // circular: 45 degrees left of the top
        {"dragged outside", 0, false, {-5, -19}, 0.5f},         // captured: negative positions
    };
    for (const Case& c : cases) {
        Fixture f;
        if (!f.open()) return;
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_MENU] = c.alt ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageW(f.child, WM_LBUTTONDOWN, MK_LBUTTON | c.modifiers, at(45, 131));
        dispatchMessages();
        if (!check(GetCapture() == f.child, c.name, __LINE__)) std::fprintf(stderr, "  not captured\n");
        PostMessageW(f.child, WM_MOUSEMOVE, MK_LBUTTON | c.modifiers, at(c.to.h, c.to.v));
        PostMessageW(f.child, WM_LBUTTONUP, c.modifiers, at(c.to.h, c.to.v));
        dispatchMessages();
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
        if (!check(std::fabs(f.editor->knob0->getValue() - c.expected) < 1e-5f, c.name, __LINE__))
            std::fprintf(stderr, "  knob %g, expected %g\n", f.editor->knob0->getValue(), c.expected);
        check(GetCapture() == nullptr, c.name, __LINE__);
        const auto events = f.effect.hostEvents();
        check(events.size() >= 3 && events.front() == HostEvent{audioMasterBeginEdit, 0, 0.0f} &&
                  events.back() == HostEvent{audioMasterEndEdit, 0, 0.0f},
              c.name, __LINE__);
        check(hasEvent(f.effect, {audioMasterAutomate, 0, f.editor->knob0->getValue()}), c.name, __LINE__);
    }
}

void aControlClickResetsTheKnob() {
    Fixture f;
    if (!f.open()) return;
    f.editor->knob0->setValue(0.9f);
    postClick(f.child, 45, 131, MK_CONTROL);
    dispatchMessages();
    CHECK(f.editor->knob0->getValue() == 0.5f);
    CHECK(hasEvent(f.effect, {audioMasterAutomate, 0, 0.5f}));
}

void losingTheCaptureEndsTheDrag() {
    Fixture f;
    if (!f.open()) return;
    PostMessageW(f.child, WM_LBUTTONDOWN, MK_LBUTTON, at(45, 131));
    PostMessageW(f.child, WM_MOUSEMOVE, MK_LBUTTON, at(45, 111));
    dispatchMessages();
    CHECK(GetCapture() == f.child);
    SetCapture(f.host.window);  // a dialog or a task switch takes the mouse
    ReleaseCapture();
    dispatchMessages();
    const auto events = f.effect.hostEvents();
    CHECK(!events.empty() && events.back() == HostEvent{audioMasterEndEdit, 0, 0.0f});
    CHECK(std::fabs(f.editor->knob0->getValue() - 0.1f) < 1e-6f);
    // The frame is not left in the drag: the next click reaches the switch.
    postClick(f.child, 20, 25);
    dispatchMessages();
    CHECK(f.effect.params[6] == 1.0f);
}

void arrowKeysStepTheKnobAndOtherKeysGoToTheHost() {
    Fixture f;
    if (!f.open()) return;
    SendMessageW(f.child, WM_KEYDOWN, VK_UP, 1);
    SendMessageW(f.child, WM_KEYUP, VK_UP, 1);
    CHECK(std::fabs(f.editor->knob1->getValue() - 0.1f) < 1e-6f);
    CHECK(hasEvent(f.effect, {audioMasterAutomate, 1, f.editor->knob1->getValue()}));
    HostWindow::lastKey = 0;
    SendMessageW(f.child, WM_KEYDOWN, VK_SPACE, 1);
    CHECK(idleUntil(f.editor, [] { return HostWindow::lastKey == VK_SPACE; }));
    CHECK(std::fabs(f.editor->knob1->getValue() - 0.1f) < 1e-6f);
}

void theClassLivesAsLongAsItsLastWindow() {
    constexpr int kEditors = 4;
    std::unique_ptr<Fixture> fixtures[kEditors];
    for (auto& fixture : fixtures) fixture = std::make_unique<Fixture>();
    const auto bitmapsBefore = CBitmap::liveCount();
    std::wstring name;
    for (int round = 0; round < 5; ++round) {
        for (auto& fixture : fixtures) {
            if (!CHECK(fixture->editor->open(fixture->host.window) == 1 && fixture->host.child())) return;
            name = classOf(fixture->host.child());
        }
        dispatchMessages();
        for (int i = 0; i < kEditors; ++i) {
            CHECK(classRegistered(name));
            fixtures[i]->editor->close();
            CHECK(fixtures[i]->host.child() == nullptr);
        }
        CHECK(!classRegistered(name));
    }
    CHECK(CBitmap::liveCount() == bitmapsBefore);
}

void survivesTheHostDestroyingItsWindowFirst() {
    Fixture f;
    if (!f.open()) return;
    const std::wstring name = classOf(f.child);
    DestroyWindow(f.host.window);
    f.host.window = nullptr;
    CHECK(!IsWindow(f.child));
    f.editor->knob0->setValue(1.0f);
    f.editor->idle();  // draws for a window that is gone
    f.editor->close();
    CHECK(!classRegistered(name));
}

void withoutAParentTheFrameLivesInMemory() {
    TestEffect effect;
    auto* editor = new TestEditor(&effect);
    CHECK(editor->open(nullptr) == 1);
    CHECK(editor->getFrame() && !editor->getFrame()->hasWindow());
    editor->close();
}

}  // namespace

int main() {
    const struct {
        const char* name;
        void (*run)();
    } tests[] = {
        {"opens as a child window and shows the frame's pixels", opensAsAChildWindowAndShowsTheFramesPixels},
        {"a click toggles the switch through the host", aClickTogglesTheSwitchThroughTheHost},
        {"drags follow the buttons and modifiers", dragsFollowTheButtonsAndModifiers},
        {"a control-click resets the knob", aControlClickResetsTheKnob},
        {"losing the capture ends the drag", losingTheCaptureEndsTheDrag},
        {"arrow keys step the knob, other keys go to the host", arrowKeysStepTheKnobAndOtherKeysGoToTheHost},
        {"the class lives as long as its last window", theClassLivesAsLongAsItsLastWindow},
        {"survives the host destroying its window first", survivesTheHostDestroyingItsWindowFirst},
        {"without a parent the frame lives in memory", withoutAParentTheFrameLivesInMemory},
    };
    for (const auto& test : tests) {
        const int before = failures;
        test.run();
        std::printf("%s: %s\n", failures == before ? "ok" : "FAILED", test.name);
    }
    if (failures) return 1;
    std::printf("windows gui: all checks passed\n");
    return 0;
}
