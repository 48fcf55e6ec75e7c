#include "host/gui/knob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/gui/bitmap.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kStartAngle = 5.0f * kPi / 4.0f;   // 225 degrees, value 0
constexpr float kRangeAngle = -3.0f * kPi / 2.0f;  // clockwise over the top to -45 degrees

// Where on its travel the handle sits for a value: a host may store anything, so a value outside
// 0..1 sits at the nearer end, and NaN at the start (the engine reads NaN as 0 too).
float travelOf(float value) { return value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f); }

}  // namespace

float CKnob::rangeCoefficient(std::int32_t buttons) const {
    const float range = (buttons & kShift) ? linearRange * kFineFactor : linearRange;
    return 1.0f / range;
}

CKnob::CKnob(const CRect& rect, CControlListener* changeListener, std::int32_t controlTag,
             CBitmap* backgroundBitmap, CBitmap* handleBitmap, const CPoint& backgroundOffset)
    : CControl(rect, changeListener, controlTag, backgroundBitmap),
      offset(backgroundOffset),
      handle(handleBitmap),
      inset(handleBitmap ? static_cast<std::int32_t>(handleBitmap->getWidth() / 2.0f + 2.5f) : 3) {
    if (handleBitmap) handleBitmap->remember();
}

CKnob::~CKnob() {
    if (CBitmap* h = handle.exchange(nullptr, std::memory_order_relaxed)) h->forget();
}

void CKnob::setHandleBitmap(CBitmap* newHandle) {
    if (newHandle) newHandle->remember();
    if (CBitmap* old = handle.exchange(newHandle, std::memory_order_relaxed)) old->forget();
}

CPoint CKnob::valueToPoint() const { return valueToPoint(getValue()); }

CPoint CKnob::valueToPoint(float v) const {
    const float radius = size.width() / 2.0f;
    const float alpha = kStartAngle + travelOf(v) * kRangeAngle;
    return {static_cast<std::int32_t>(radius + std::cos(alpha) * (radius - inset) + 0.5f),
            static_cast<std::int32_t>(radius - std::sin(alpha) * (radius - inset) + 0.5f)};
}

float CKnob::valueFromPoint(const CPoint& where) const {
    const float radius = size.width() / 2.0f;
    float alpha = std::atan2(radius - where.v, where.h - radius);  // y grows downwards
    // Angle travelled clockwise from the start, 0 .. 2 pi.
    float travelled = kStartAngle - alpha;
    while (travelled < 0.0f) travelled += 2.0f * kPi;
    while (travelled >= 2.0f * kPi) travelled -= 2.0f * kPi;
    const float range = -kRangeAngle;
    if (travelled <= range) return travelled / range;
    // The gap at the bottom: the nearer end.
    return travelled < range + (2.0f * kPi - range) / 2.0f ? 1.0f : 0.0f;
}

void CKnob::draw(CDrawContext* context) {
    if (background) background->draw(context, size, offset);
    CBitmap* h = getHandleBitmap();
    if (!h) return;
    CPoint where = valueToPoint();
    where.offset(size.left - h->getWidth() / 2, size.top - h->getHeight() / 2);
    h->drawTransparent(context, {where.h, where.v, where.h + h->getWidth(), where.v + h->getHeight()});
}

void CKnob::mouse(CDrawContext* context, const CPoint& where, std::int32_t buttons) {
    if (!(buttons & kLButton) || dragging) return;
    if (buttons & kControl) {
        // Back to the default value, as one small gesture of its own.
        beginEdit();
        setValue(getDefaultValue());
        notifyListener(context);
        endEdit();
        return;
    }
    const bool linearMode = getKnobMode() == kLinearMode;
    linear = (buttons & kAlt) ? !linearMode : linearMode;
    dragging = true;
    firstPoint = where;
    // A drag moves the handle from where it is drawn.
    entryValue = travelOf(getValue());
    coefficient = rangeCoefficient(buttons);
    dragButtons = buttons;
    beginEdit();
    // Circular mode follows the pointer from the first press.
    if (!linear) dragTo(context, where, buttons);
}

void CKnob::mouseMoved(CDrawContext* context, const CPoint& where, std::int32_t buttons) {
    if (dragging) dragTo(context, where, buttons);
}

void CKnob::mouseUp(CDrawContext* context, const CPoint& where, std::int32_t buttons) {
    if (!dragging) return;
    dragTo(context, where, buttons | kLButton);
    dragging = false;
    endEdit();
}

void CKnob::dragTo(CDrawContext* context, const CPoint& where, std::int32_t buttons) {
    const float before = getValue();
    if (linear) {
        const float diff = static_cast<float>((firstPoint.v - where.v) + (where.h - firstPoint.h));
        if ((buttons & kShift) != (dragButtons & kShift)) {
            // Shift pressed or let go mid-drag: keep the knob where it is, change the speed.
            const float newCoefficient = rangeCoefficient(buttons);
            entryValue += diff * (coefficient - newCoefficient);
            coefficient = newCoefficient;
            dragButtons = buttons;
        }
        setValue(std::clamp(entryValue + diff * coefficient, getMin(), getMax()));
    } else {
        float v = valueFromPoint({where.h - size.left, where.v - size.top});
        // No jump from one end to the other through the gap at the bottom.
        if (v - before > 0.5f) v = getMin();
        else if (before - v > 0.5f) v = getMax();
        setValue(v);
    }
    if (getValue() != before) notifyListener(context);
}

bool CKnob::onKeyDown(VstKeyCode& key) {
    float step = 0.0f;
    switch (key.virt) {
        case VKEY_UP:
        case VKEY_RIGHT: step = 1.0f; break;
        case VKEY_DOWN:
        case VKEY_LEFT: step = -1.0f; break;
        default: return false;
    }
    step *= (key.modifier & MODIFIER_SHIFT) ? 0.01f : 0.1f;
    const float before = getValue();
    // A step starts from where the handle is drawn, so a stored NaN never reaches the host.
    setValue(std::clamp(travelOf(before) + step, getMin(), getMax()));
    if (getValue() != before) notifyListener(nullptr);
    return true;
}
