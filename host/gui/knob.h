// A rotary knob: its patch of the background, then a handle dot on a circle around the centre,
// from 225 degrees at 0 clockwise over the top to -45 degrees at 1.
#pragma once

#include <atomic>

#include "host/gui/control.h"

// Knob modes, one setting for the whole process (CKnob::setKnobMode).
enum CKnobMode : std::int32_t { kCircularMode = 0, kRelativCircularMode, kLinearMode };

class CKnob : public CControl {
public:
    // Takes its own references on both bitmaps. `offset` is where in `background` this knob's
    // patch starts.
    CKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
          CBitmap* handle, const CPoint& offset = {});
    ~CKnob() override;

    // Safe from any thread; does not mark the knob dirty. Both bitmaps must stay alive while the
    // window is open, which the holders' references ensure.
    void setHandleBitmap(CBitmap* handle);
    CBitmap* getHandleBitmap() const { return handle.load(std::memory_order_relaxed); }

    // How far inside the edge the handle's centre runs (window thread, before drawing).
    void setInsetValue(std::int32_t value) { inset = value; }
    // Pixels of mouse travel for the whole range in linear mode (Shift: kFineFactor times more);
    // a window drawn at a larger scale asks for the same physical distance.
    void setLinearRange(float pixels) { linearRange = pixels; }
    // Where the handle's centre is for the current value, relative to the knob's top left.
    CPoint valueToPoint() const;
    CPoint valueToPoint(float value) const;
    // The value the pointer's angle around the centre stands for (relative coordinates).
    float valueFromPoint(const CPoint& where) const;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, const CPoint& where, std::int32_t buttons) override;
    void mouseMoved(CDrawContext* context, const CPoint& where, std::int32_t buttons) override;
    void mouseUp(CDrawContext* context, const CPoint& where, std::int32_t buttons) override;
    bool onKeyDown(VstKeyCode& key) override;

    // How every knob of the process follows a drag: a CKnobMode (any other value: circular).
    // Safe from any thread.
    static void setKnobMode(std::int32_t mode) { knobMode.store(mode, std::memory_order_relaxed); }
    static std::int32_t getKnobMode() { return knobMode.load(std::memory_order_relaxed); }

    static constexpr float kLinearRange = 200.0f;  // pixels for the whole range, unless set
    static constexpr float kFineFactor = 1.5f;     // with Shift: 300 pixels

private:
    void dragTo(CDrawContext* context, const CPoint& where, std::int32_t buttons);
    float rangeCoefficient(std::int32_t buttons) const;

    CPoint offset;
    std::atomic<CBitmap*> handle;
    std::int32_t inset;
    float linearRange = kLinearRange;

    // Gesture state, window thread only.
    bool dragging = false;
    bool linear = false;
    CPoint firstPoint;
    float entryValue = 0.0f;
    float coefficient = 0.0f;
    std::int32_t dragButtons = 0;

    static inline std::atomic<std::int32_t> knobMode{kCircularMode};
};
