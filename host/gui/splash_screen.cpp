#include "host/gui/splash_screen.h"

#include "host/gui/bitmap.h"
#include "host/gui/frame.h"

CSplashScreen::CSplashScreen(const CRect& rect, CControlListener* changeListener,
                             std::int32_t controlTag, CBitmap* backgroundBitmap,
                             const CRect& display, const CPoint& bitmapOffset)
    : CControl(rect, changeListener, controlTag, backgroundBitmap),
      clickArea(rect),
      displayRect(display),
      offset(bitmapOffset) {}

CRect CSplashScreen::getDrawRect() const { return displayRect; }

void CSplashScreen::draw(CDrawContext* context) {
    if (getValue() != 0.0f && background) background->draw(context, displayRect, offset);
}

bool CSplashScreen::hitTest(const CPoint& where, std::int32_t buttons) const {
    return (buttons & kLButton) && CControl::hitTest(where, buttons);
}

void CSplashScreen::mouse(CDrawContext* context, const CPoint&, std::int32_t buttons) {
    if (!(buttons & kLButton)) return;
    if (getValue() == 0.0f) {
        if (frame && !frame->setModalView(this)) return;
        setValue(1.0f);
        size = displayRect;  // the picture is now what takes the click that hides it
        notifyListener(context);
    } else {
        setValue(0.0f);
        size = clickArea;
        notifyListener(context);
        if (frame) {
            frame->setModalView(nullptr);
            frame->redraw();
        }
    }
}
