#include "host/gui/on_off_button.h"

#include "host/gui/bitmap.h"

COnOffButton::COnOffButton(const CRect& rect, CControlListener* changeListener,
                           std::int32_t controlTag, CBitmap* backgroundBitmap)
    : CControl(rect, changeListener, controlTag, backgroundBitmap) {}

void COnOffButton::draw(CDrawContext* context) {
    if (!background) return;
    const std::int32_t lower = getValue() != 0.0f ? background->getHeight() / 2 : 0;
    background->draw(context, size, {0, lower});
}

void COnOffButton::mouse(CDrawContext* context, const CPoint&, std::int32_t buttons) {
    if (!(buttons & kLButton)) return;
    setValue(static_cast<long>(getValue()) ? 0.0f : 1.0f);
    notifyListener(context);
}
