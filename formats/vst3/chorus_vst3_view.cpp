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
// The timer lives on the host's window; its id is the view.
void CALLBACK onWindowsTimer(HWND, UINT, UINT_PTR id, DWORD) { reinterpret_cast<ChorusVst3View*>(id)->onTimer(); }
#else
constexpr const char* kPlatformType = kPlatformTypeX11;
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
    if (window.isOpen() || !parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    return openWindow(parent) ? kResultOk : kResultFalse;
}

tresult ChorusVst3View::removed() {
    if (!window.isOpen()) return kResultFalse;
    closeWindow();
    return kResultOk;
}

bool ChorusVst3View::openWindow(void* parent) {
#ifndef _WIN32
    // Without the host's run loop the editor would never be drawn: no window rather than a
    // frozen one.
    void* loop = nullptr;
    if (!frame || frame->queryInterface(uidChars(IRunLoop::iid), &loop) != kResultOk || !loop) return false;
    runLoop = static_cast<IRunLoop*>(loop);
#endif
    parentWindow = parent;
    if (!owner.claimEditor(this) || !window.open(owner.effect(), parent, *this)) {
        closeWindow();
        return false;
    }
    return true;
}

void ChorusVst3View::closeWindow() {
    // Safe from inside one of the view's own run-loop calls: the caller holds a reference, and
    // nothing below touches the window after it is closed.
    window.close();
    if (runLoop) runLoop->release();
    runLoop = nullptr;
    parentWindow = nullptr;
    owner.releaseEditor(this);
}

bool ChorusVst3View::startTimer(std::uint32_t periodMs) {
#ifdef _WIN32
    return SetTimer(static_cast<HWND>(parentWindow), reinterpret_cast<UINT_PTR>(this), periodMs, onWindowsTimer) != 0;
#else
    return runLoop->registerTimer(&timer, periodMs) == kResultOk;
#endif
}

void ChorusVst3View::stopTimer() {
#ifdef _WIN32
    KillTimer(static_cast<HWND>(parentWindow), reinterpret_cast<UINT_PTR>(this));
#else
    runLoop->unregisterTimer(&timer);
#endif
}

bool ChorusVst3View::watchDescriptor(int fd) {
#ifdef _WIN32
    (void)fd;
    return false;
#else
    return runLoop->registerEventHandler(&events, fd) == kResultOk;
#endif
}

void ChorusVst3View::unwatchDescriptor(int) {
#ifndef _WIN32
    runLoop->unregisterEventHandler(&events);
#endif
}

void ChorusVst3View::onTimer() {
    addRef();  // the host may release the view from inside the editor's call
    window.onTimer();
    release();
}

void ChorusVst3View::onDescriptor(int fd) {
    addRef();
    window.onDescriptor(fd);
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
    if (!owner.effect().setEditorScale(factor)) return kResultFalse;
    if (!window.isOpen()) return kResultOk;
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
