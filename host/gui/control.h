// Base of every control: a rectangle in the frame, a tag, a value from 0 to 1 and a listener told
// about changes the user makes.
//
// Threads: the effect may call setValue, setDirty and the colour and handle setters of the
// subclasses from any thread (the audio thread included) while the window's thread draws. That
// state is held in relaxed atomics, each a single store, and is never guarded by a lock; a
// setter never draws. Everything else runs on the window's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/gui/geometry.h"
#include "host/vst2/aeffect.h"

class CBitmap;
class CControl;
class CDrawContext;
class CFrame;

// Mouse buttons and modifier keys held during a mouse event.
enum CButton : std::int32_t {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kApple = 1 << 6,
};

class CControlListener {
public:
    virtual ~CControlListener() = default;
    // A user change of the control's value. `context` is null for key-driven changes: nothing may
    // be drawn through it then.
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl {
public:
    // Takes its own reference on `background`, released when the control is deleted.
    CControl(const CRect& size, CControlListener* listener = nullptr, std::int32_t tag = 0,
             CBitmap* background = nullptr);
    virtual ~CControl();

    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    // --- safe from any thread ------------------------------------------------------------------
    // Stores the value without drawing; marks the control dirty when the value changes.
    virtual void setValue(float newValue);
    float getValue() const { return value.load(std::memory_order_relaxed); }
    virtual void setDirty(bool state = true) { dirty.store(state, std::memory_order_relaxed); }
    bool isDirty() const { return dirty.load(std::memory_order_relaxed); }

    // --- window thread -------------------------------------------------------------------------
    std::int32_t getTag() const { return tag; }
    float getMin() const { return 0.0f; }
    float getMax() const { return 1.0f; }
    float getDefaultValue() const { return defaultValue; }
    CBitmap* getBackground() const { return background; }
    const CRect& getViewSize() const { return size; }
    // What the control paints: its rectangle, unless it shows itself elsewhere.
    virtual CRect getDrawRect() const { return size; }

    virtual void draw(CDrawContext* context);
    // Redraws now if dirty (through the frame, so views on top stay on top).
    virtual void update(CDrawContext* context);

    // Mouse: a press the control accepted (hitTest) is followed by moves and one release.
    virtual bool hitTest(const CPoint& where, std::int32_t buttons) const;
    virtual void mouse(CDrawContext*, const CPoint&, std::int32_t) {}
    virtual void mouseMoved(CDrawContext*, const CPoint&, std::int32_t) {}
    virtual void mouseUp(CDrawContext*, const CPoint&, std::int32_t) {}
    // True when the control used the key.
    virtual bool onKeyDown(VstKeyCode&) { return false; }

    // Announces the start and end of a gesture to the host (through frame, editor and effect).
    void beginEdit();
    void endEdit();

    void setFrame(CFrame* owner) { frame = owner; }
    // Clears the dirty flag and tells whether it was set; the frame calls it before drawing.
    bool takeDirty() { return dirty.exchange(false, std::memory_order_relaxed); }

protected:
    // Calls the listener for a change the user made.
    void notifyListener(CDrawContext* context);

    CRect size;
    CControlListener* listener;
    std::int32_t tag;
    CBitmap* background;
    CFrame* frame = nullptr;
    float defaultValue = 0.5f;

private:
    std::atomic<float> value{0.0f};
    std::atomic<bool> dirty{true};
};
