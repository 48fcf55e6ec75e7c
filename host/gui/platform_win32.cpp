// Win32 back end: a child window inside the host's window. Its messages reach us through the
// host's own message loop on the host's user-interface thread, so there is nothing to pump at
// idle; the frame's pixels go to the screen with GDI.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwchar>

#include "host/gui/desktop_scale.h"
#include "host/gui/frame.h"
#include "host/gui/host_units.h"
#include "host/gui/module_handle.h"
#include "host/gui/platform_resources.h"
#include "host/gui/platform_window.h"

namespace {

// Windows of our class that exist; the class goes when the last one does, so no class with
// our window procedure outlives the library.
std::atomic<int> liveWindows{0};

// The module our class belongs to: the library's handle kept by DllMain, or, when the toolkit is
// linked into a program instead (tests), the module that holds this code.
HINSTANCE moduleInstance() {
    if (void* handle = getModuleHandle()) return static_cast<HINSTANCE>(handle);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
    return module;
}

// One name per loaded copy of the library: two builds (or two copies of one) in a host process
// must not share a class, whose window procedure would live in only one of them.
struct ClassName {
    wchar_t text[48];
    explicit ClassName(HINSTANCE instance) {
        std::swprintf(text, sizeof text / sizeof text[0], L"PektChorusFrame%llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(instance)));
    }
};

std::int32_t modifierButtons() {
    std::int32_t buttons = 0;
    if (GetKeyState(VK_SHIFT) < 0) buttons |= kShift;
    if (GetKeyState(VK_CONTROL) < 0) buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0) buttons |= kAlt;
    return buttons;
}

// Buttons and modifiers held during a mouse message. Alt is not in the message: it comes from
// the key state of the moment the message was posted.
std::int32_t mouseButtons(WPARAM state) {
    std::int32_t buttons = 0;
    if (state & MK_LBUTTON) buttons |= kLButton;
    if (state & MK_MBUTTON) buttons |= kMButton;
    if (state & MK_RBUTTON) buttons |= kRButton;
    if (state & MK_SHIFT) buttons |= kShift;
    if (state & MK_CONTROL) buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0) buttons |= kAlt;
    return buttons;
}

CPoint mousePoint(LPARAM position) {
    // Signed: with the mouse captured, positions left of or above the window are negative.
    return {static_cast<std::int16_t>(LOWORD(position)), static_cast<std::int16_t>(HIWORD(position))};
}

class Win32Window final : public PlatformWindow {
public:
    Win32Window(CFrame& owner, HINSTANCE module) : frame(owner), instance(module), className(module) {}

    ~Win32Window() override {
        if (window) {
            // Ends a drag still in progress while the frame can still take it.
            if (GetCapture() == window) ReleaseCapture();
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
        if (counted && liveWindows.fetch_sub(1, std::memory_order_acq_rel) == 1)
            UnregisterClassW(className.text, instance);
    }

    bool create(HWND parent) {
        liveWindows.fetch_add(1, std::memory_order_acq_rel);
        counted = true;
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Win32Window::windowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = className.text;
        // No background brush: our pixels cover every pixel, so nothing flashes before them.
        if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
        window = CreateWindowExW(0, className.text, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                 frame.getWidth(), frame.getHeight(), parent, nullptr, instance, this);
        return window != nullptr;
    }

    void pumpEvents() override {}

    void* nativeHandle() const override { return window; }

    void present(const CRect& area) override {
        if (!window) return;
        if (HDC context = GetDC(window)) {
            blit(context, area);
            ReleaseDC(window, context);
        }
    }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
        return self->handle(hwnd, message, wParam, lParam);
    }

    LRESULT handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT paint;
                if (HDC context = BeginPaint(hwnd, &paint)) {
                    frame.flush();
                    blit(context, {paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                                   paint.rcPaint.bottom});
                    EndPaint(hwnd, &paint);
                }
                return 0;
            }
            case WM_ERASEBKGND:
                return 1;
            case WM_LBUTTONDOWN:
                // Captured, so the drag goes on outside the window and its release reaches us.
                SetCapture(hwnd);
                dragging = true;
                lastPoint = mousePoint(lParam);
                frame.onMouseDown(lastPoint, mouseButtons(wParam) | kLButton);
                return 0;
            case WM_MBUTTONDOWN:
            case WM_RBUTTONDOWN:
                frame.onMouseDown(mousePoint(lParam), mouseButtons(wParam));
                return 0;
            case WM_MOUSEMOVE:
                lastPoint = mousePoint(lParam);
                frame.onMouseMoved(lastPoint, mouseButtons(wParam));
                return 0;
            case WM_LBUTTONUP:
                dragging = false;
                if (GetCapture() == hwnd) ReleaseCapture();
                lastPoint = mousePoint(lParam);
                frame.onMouseUp(lastPoint, mouseButtons(wParam) & ~kLButton);
                return 0;
            case WM_CAPTURECHANGED:
                // Capture taken away mid-drag (a dialog, a task switch): the release will never
                // come, so the drag ends here and its gesture is closed.
                if (dragging) {
                    dragging = false;
                    frame.onMouseUp(lastPoint, modifierButtons());
                }
                return 0;
            case WM_KEYDOWN:
            case WM_KEYUP: {
                // Only the arrows are ours; every other key goes on to the host's window, so its
                // shortcuts keep working while we have the focus.
                VstKeyCode key{0, 0, 0};
                switch (wParam) {
                    case VK_LEFT: key.virt = VKEY_LEFT; break;
                    case VK_RIGHT: key.virt = VKEY_RIGHT; break;
                    case VK_UP: key.virt = VKEY_UP; break;
                    case VK_DOWN: key.virt = VKEY_DOWN; break;
                    default: break;
                }
                const std::int32_t modifiers = modifierButtons();
                if (modifiers & kShift) key.modifier |= MODIFIER_SHIFT;
                if (modifiers & kControl) key.modifier |= MODIFIER_CONTROL;
                if (modifiers & kAlt) key.modifier |= MODIFIER_ALTERNATE;
                if (key.virt != 0 && (message == WM_KEYUP || frame.onKeyDown(key))) return 0;
                PostMessageW(GetParent(hwnd), message, wParam, lParam);
                return 0;
            }
            case WM_CHAR:
                PostMessageW(GetParent(hwnd), message, wParam, lParam);
                return 0;
            case WM_NCDESTROY:
                // The host destroyed its window, and ours with it.
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                window = nullptr;
                dragging = false;
                break;
            default:
                break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void blit(HDC context, const CRect& requested) const {
        const CRect area = requested.intersection(frame.getViewSize());
        if (area.isEmpty()) return;
        // The frame's rows of the area as a top-down 32-bit DIB: 0x00RRGGBB is GDI's BGRX.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = frame.getWidth();
        info.bmiHeader.biHeight = -area.height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const CPixel* rows = frame.getPixels() + static_cast<std::size_t>(area.top) * frame.getWidth();
        SetDIBitsToDevice(context, area.left, area.top, static_cast<DWORD>(area.width()),
                          static_cast<DWORD>(area.height()), area.left, 0, 0,
                          static_cast<UINT>(area.height()), rows, &info, DIB_RGB_COLORS);
    }

    CFrame& frame;
    HINSTANCE instance;
    ClassName className;
    HWND window = nullptr;
    bool counted = false;
    bool dragging = false;
    CPoint lastPoint;
};

}  // namespace

// Only the host's announced scale counts on Windows: the host's window is what gets scaled.
double desktopScale() { return 0.0; }

// Windows hosts take the editor's size as pixels.
int hostPixelsPerUnit(void*) { return 1; }

bool platformWindowsAvailable() { return true; }

std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent) {
    auto parentWindow = static_cast<HWND>(parent);
    if (!IsWindow(parentWindow)) return nullptr;
    auto window = std::make_unique<Win32Window>(frame, moduleInstance());
    if (!window->create(parentWindow)) return nullptr;
    return window;
}

bool decodePlatformBitmap(std::int32_t id, DecodedImage& image) {
    // The library's BITMAP resources: the bitmap without its file header. The memory belongs to
    // the loaded module and needs no release.
    auto* module = static_cast<HMODULE>(getModuleHandle());
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (!found) return false;
    HGLOBAL handle = LoadResource(module, found);
    if (!handle) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(handle));
    return bytes && decodeDib(bytes, SizeofResource(module, found), image);
}
