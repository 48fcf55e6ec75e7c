#include "formats/vst3/chorus_vst3_view.h"

#include <cstring>
#include <new>

#include "formats/vst3/chorus_vst3.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace vst3;

namespace {

#ifdef _WIN32
constexpr const char* kPlatformType = kPlatformTypeHwnd;
#else
constexpr const char* kPlatformType = kPlatformTypeX11;
#endif

// Often enough for a knob drag to look smooth; the editor draws only what changed.
constexpr uint64 kIdlePeriodMs = 30;

#ifdef _WIN32
// The timer lives on the host's window; its id is the view.
void CALLBACK onWindowsTimer(HWND, UINT, UINT_PTR id, DWORD) { reinterpret_cast<ChorusVst3View*>(id)->idle(); }
#endif

}  // namespace

ChorusVst3View* ChorusVst3View::create(ChorusVst3& owner) { return new (std::nothrow) ChorusVst3View(owner); }

ChorusVst3View::ChorusVst3View(ChorusVst3& component) : owner(component) { owner.addRef(); }

ChorusVst3View::~ChorusVst3View() {
    closeWindow();
    owner.release();
}

tresult ChorusVst3View::queryInterface(const TUID iid, void** object) {
    if (!object) return kInvalidArgument;
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPlugView::iid)) {
        *object = static_cast<IPlugView*>(this);
    } else if (sameUid(iid, IPlugViewContentScaleSupport::iid)) {
        *object = static_cast<IPlugViewContentScaleSupport*>(this);
    } else {
        *object = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 ChorusVst3View::addRef() { return references.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 ChorusVst3View::release() {
    const uint32 left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult ChorusVst3View::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult ChorusVst3View::attached(void* parent, FIDString type) {
    if (open || !parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    return openWindow(parent) ? kResultOk : kResultFalse;
}

tresult ChorusVst3View::removed() {
    if (!open) return kResultFalse;
    closeWindow();
    return kResultOk;
}

bool ChorusVst3View::openWindow(void* parent) {
#ifndef _WIN32
    // Without the host's run loop the editor would never be drawn: no window rather than a frozen one.
    void* loop = nullptr;
    if (!frame || frame->queryInterface(uidChars(IRunLoop::iid), &loop) != kResultOk || !loop) return false;
    runLoop = static_cast<IRunLoop*>(loop);
#endif
    if (!owner.claimEditor(this)) {
        closeWindow();
        return false;
    }
    if (!owner.effect().openEditor(parent)) {
        closeWindow();
        return false;
    }
    open = true;
    parentWindow = parent;
#ifdef _WIN32
    timerRegistered = SetTimer(static_cast<HWND>(parent), reinterpret_cast<UINT_PTR>(this),
                               static_cast<UINT>(kIdlePeriodMs), onWindowsTimer) != 0;
    eventsRegistered = true;
#else
    timerRegistered = runLoop->registerTimer(&timer, kIdlePeriodMs) == kResultOk;
    const int fd = owner.effect().editorEventFileDescriptor();
    eventsRegistered = fd >= 0 && runLoop->registerEventHandler(&events, fd) == kResultOk;
#endif
    if (!timerRegistered || !eventsRegistered) {
        closeWindow();
        return false;
    }
    return true;
}

void ChorusVst3View::closeWindow() {
    // Safe from inside one of our own handlers: the caller holds a reference, and nothing below
    // touches the window after the editor is closed.
#ifdef _WIN32
    if (timerRegistered) KillTimer(static_cast<HWND>(parentWindow), reinterpret_cast<UINT_PTR>(this));
#else
    if (eventsRegistered) runLoop->unregisterEventHandler(&events);
    if (timerRegistered) runLoop->unregisterTimer(&timer);
    if (runLoop) runLoop->release();
    runLoop = nullptr;
#endif
    eventsRegistered = timerRegistered = false;
    if (open) owner.effect().closeEditor();
    open = false;
    parentWindow = nullptr;
    owner.releaseEditor(this);
}

void ChorusVst3View::idle() {
    if (!open) return;
    addRef();
    owner.effect().idleEditor();
    release();
}

tresult ChorusVst3View::onWheel(float) { return kResultFalse; }
tresult ChorusVst3View::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult ChorusVst3View::onKeyUp(char16, int16, int16) { return kResultFalse; }

bool ChorusVst3View::currentSize(ViewRect& rect) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!owner.effect().editorSize(width, height) || width <= 0 || height <= 0) return false;
    rect = {0, 0, width, height};
    return true;
}

tresult ChorusVst3View::getSize(ViewRect* size) {
    // Known before attached: the size the next open gives, at the announced scale.
    if (!size) return kInvalidArgument;
    return currentSize(*size) ? kResultOk : kResultFalse;
}

tresult ChorusVst3View::onSize(ViewRect* newSize) { return newSize ? kResultOk : kInvalidArgument; }

tresult ChorusVst3View::onFocus(TBool) { return kResultOk; }

tresult ChorusVst3View::setFrame(IPlugFrame* newFrame) {
    // Not referenced: the host owns its frame and outlives the view's use of it.
    frame = newFrame;
    return kResultOk;
}

tresult ChorusVst3View::canResize() { return kResultFalse; }

tresult ChorusVst3View::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    return currentSize(*rect) ? kResultOk : kResultFalse;
}

tresult ChorusVst3View::setContentScaleFactor(float factor) {
    if (!(factor > 0.0f) || !owner.effect().setEditorScale(factor)) return kResultFalse;
    if (!open) return kResultOk;
    // An open editor takes a new scale by opening again at its new size in the same window.
    void* parent = parentWindow;
    closeWindow();
    if (!openWindow(parent)) return kResultFalse;
    ViewRect rect{};
    if (frame && currentSize(rect)) frame->resizeView(this, &rect);
    return kResultOk;
}

bool ChorusVst3View::requestSize(std::int32_t width, std::int32_t height) {
    ViewRect rect{0, 0, width, height};
    return frame && frame->resizeView(this, &rect) == kResultOk;
}
