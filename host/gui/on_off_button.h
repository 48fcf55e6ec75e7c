// A two-state switch showing the upper half of its bitmap at 0 and the lower half otherwise.
#pragma once

#include "host/gui/control.h"

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background);

    void draw(CDrawContext* context) override;
    // A left press switches a value whose integer part is 0 to 1 and any other value to 0.
    void mouse(CDrawContext* context, const CPoint& where, std::int32_t buttons) override;
};
