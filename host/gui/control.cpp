#include "host/gui/control.h"

#include <algorithm>

#include "host/gui/bitmap.h"
#include "host/gui/frame.h"

CControl::CControl(const CRect& rect, CControlListener* changeListener, std::int32_t controlTag,
                   CBitmap* backgroundBitmap)
    : size(rect), listener(changeListener), tag(controlTag), background(backgroundBitmap) {
    if (background) background->remember();
}

CControl::~CControl() {
    if (background) background->forget();
}

void CControl::setValue(float newValue) {
    if (value.exchange(newValue, std::memory_order_relaxed) != newValue) setDirty(true);
}

void CControl::notifyListener(CDrawContext* context) {
    if (listener) listener->valueChanged(context, this);
}

void CControl::draw(CDrawContext* context) {
    if (background) background->draw(context, size);
}

void CControl::update(CDrawContext* context) {
    if (context && isDirty() && frame) frame->flush();
}

bool CControl::hitTest(const CPoint& where, std::int32_t) const {
    return size.pointInside(where);
}

void CControl::beginEdit() {
    if (frame) frame->beginEdit(tag);
}

void CControl::endEdit() {
    if (frame) frame->endEdit(tag);
}
