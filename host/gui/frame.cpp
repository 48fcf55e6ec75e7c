/*
 * Owns the views, the pixel buffer and an optional platform window. A press picks a target view,
 * later moves and the release go to that same view, and every input handler ends with flush. flush
 * unites the invalidated area with the rectangles of dirty views, repaints the background and the
 * views over that area, and presents it. The background bitmap is held through remember/forget
 * reference counting.
 */
#include "host/gui/frame.h"

#include "host/gui/bitmap.h"
#include "host/gui/platform_window.h"

CFrame::CFrame(const CRect& rect, void* parentWindow, CFrameListener* frameListener)
    : size(0, 0, rect.width(), rect.height()), listener(frameListener) {
    // A negative width or height counts as 0, leaving an empty buffer.
    pixels.assign(static_cast<std::size_t>(std::max(getWidth(), 0)) * std::max(getHeight(), 0), 0);
    // The first flush paints the whole frame.
    pending = size;
    if (parentWindow) window = createPlatformWindow(*this, parentWindow);
}

CFrame::~CFrame() {
    window.reset();
    modalView = nullptr;
    mouseTarget = nullptr;
    // Clearing modalView and mouseTarget above leaves no pointer to a view deleted here.
    for (CControl* view : views) delete view;
    views.clear();
    if (background) background->forget();
}

void CFrame::setBackground(CBitmap* bitmap) {
    // Taking the new reference before dropping the old one keeps a bitmap set twice from losing
    // its last reference in between.
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
    redraw();
}

bool CFrame::addView(CControl* view) {
    if (!view) return false;
    views.push_back(view);
    view->setFrame(this);
    view->setDirty(true);
    return true;
}

bool CFrame::setModalView(CControl* view) {
    // Passing null or the current modal view always succeeds; null releases the hold.
    if (view && modalView && modalView != view) return false;
    modalView = view;
    return true;
}

void CFrame::beginEdit(std::int32_t tag) {
    if (listener) listener->beginEdit(tag);
}

void CFrame::endEdit(std::int32_t tag) {
    if (listener) listener->endEdit(tag);
}

void CFrame::onParentSized(std::int32_t width, std::int32_t height) {
    if (listener) listener->parentSized(width, height);
}

void CFrame::paint(const CRect& area) {
    CDrawContext context = makeContext();
    context.setClipRect(area);
    if (background) {
        background->draw(&context, area, {area.left, area.top});
    } else {
        context.setFillColor({0, 0, 0, 0});
        context.fillRect(area);
    }
    // Views are drawn in the order they were added, so later ones end up on top.
    for (CControl* view : views)
        if (view->getDrawRect().intersects(area)) view->draw(&context);
}

void CFrame::flush() {
    // Guards against a flush starting while one is already painting.
    if (flushing) return;
    flushing = true;
    // The dirty flags are cleared before drawing: a change stored meanwhile by another thread
    // marks its control again and is drawn at the next flush.
    CRect area = pending;
    pending = {};
    for (CControl* view : views)
        if (view->takeDirty()) area = area.united(view->getDrawRect().intersection(size));
    if (!area.isEmpty()) {
        paint(area);
        if (window) window->present(area);
    }
    flushing = false;
}

void CFrame::idle() {
    if (window) window->pumpEvents();
    flush();
}

void CFrame::onMouseDown(CPoint where, std::int32_t buttons) {
    // A second press during a drag returns before flush and changes nothing.
    if (mouseTarget) return;  // one drag at a time
    CControl* target = nullptr;
    if (modalView) {
        if (modalView->hitTest(where, buttons)) target = modalView;
    } else {
        // Walks backwards so the topmost view gets the press.
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            if ((*it)->hitTest(where, buttons)) {
                target = *it;
                break;
            }
        }
    }
    if (target) {
        mouseTarget = target;
        CDrawContext context = makeContext();
        target->mouse(&context, where, buttons);
    }
    flush();
}

void CFrame::onMouseMoved(CPoint where, std::int32_t buttons) {
    if (!mouseTarget) return;
    CDrawContext context = makeContext();
    mouseTarget->mouseMoved(&context, where, buttons);
    // Drawing everything dirty keeps read-outs following the knob while the button is held.
    flush();
}

void CFrame::onMouseUp(CPoint where, std::int32_t buttons) {
    // The target is cleared before its mouseUp runs, so a release with no drag only flushes.
    CControl* target = mouseTarget;
    mouseTarget = nullptr;
    if (target) {
        CDrawContext context = makeContext();
        target->mouseUp(&context, where, buttons);
    }
    flush();
}

bool CFrame::onKeyDown(VstKeyCode& key) {
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->onKeyDown(key)) return true;
    return false;
}

void* CFrame::getSystemWindow() const { return window ? window->nativeHandle() : nullptr; }
int CFrame::eventFileDescriptor() const { return window ? window->eventFileDescriptor() : -1; }

void CFrame::hintHostSize(std::int32_t width, std::int32_t height) {
    if (window) window->hintHostSize(width, height);
}
