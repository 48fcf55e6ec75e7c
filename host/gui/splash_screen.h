// A picture that a click on the control's area shows in its display rectangle. While shown it
// is the frame's modal view: only a click on the picture, which hides it again, gets through.
#pragma once

#include "host/gui/control.h"

class CSplashScreen : public CControl {
public:
    CSplashScreen(const CRect& size, CControlListener* listener, std::int32_t tag,
                  CBitmap* background, const CRect& displayRect, const CPoint& offset = {});

    CRect getDrawRect() const override;
    void draw(CDrawContext* context) override;
    bool hitTest(const CPoint& where, std::int32_t buttons) const override;
    void mouse(CDrawContext* context, const CPoint& where, std::int32_t buttons) override;

private:
    CRect clickArea;
    CRect displayRect;
    CPoint offset;
};
