// The plug-in's editor window: six knobs with their read-outs, three LED switches and the about
// screen on a 340 x 200 panel, or on the same panel painted at 1.5 or 2 times that size.
//
// Threads: open, close, idle, drawing and gestures run on the host's window thread. The effect
// forwards every parameter change to setParameter from whatever thread made it (the audio thread
// included); that path only stores values, colours, the Rate2 handle and dirty flags, and takes
// no lock. close() waits for forwards already past the open test before it deletes the controls.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/editor_layout.h"
#include "editor/editor_scale.h"
#include "host/gui/vstgui.h"

class ChorusEditor : public AEffGUIEditor, public CControlListener {
public:
    // The one way an effect gets its editor: made for it (it registers itself with the effect,
    // which deletes it), with knobs that follow linear drags. Null when memory runs out; an editor
    // without its panel (hasPanel) must not be opened.
    static ChorusEditor* create(AudioEffect* effect);

    explicit ChorusEditor(AudioEffect* effect);
    // Closes a window that is still open first, so no frame outlives the editor.
    ~ChorusEditor() override;

    // The window's size at the scale the next open will choose while closed; the open window's
    // size while open. Both in the host's units (host/gui/host_units.h): pixels, or fewer for a
    // host that multiplies them by its own scale.
    bool getRect(ERect** rect) override;
    // Builds the window afresh from the effect's current values. Answers 0 and builds nothing
    // when the toolkit cannot make a window for this parent (no display). Chooses the window's
    // scale (the user's PEKTCHORUS_UI_SCALE, else the host's announced scale, else the desktop's
    // for a window on it, else 1) and tells the host when the size differs from the one getRect
    // gave.
    VstInt32 open(void* parentWindow) override;
    void close() override;
    // Checks the host's area for the window against the size told (HostUnitsCheck) and asks the
    // host for another size when it multiplies what it is told.
    void parentSized(VstInt32 width, VstInt32 height) override;
    // From any thread: follows the effect's current values; never draws.
    void setParameter(VstInt32 index, float value) override;
    // A gesture on a knob or switch (window thread); the about screen's tag is ignored.
    void valueChanged(CDrawContext* context, CControl* control) override;

    // Text colours of the read-outs and their fill.
    static constexpr CColor readoutTextColor{102, 125, 172, 0};
    static constexpr CColor highlightTextColor{150, 80, 80, 0};
    static constexpr CColor panelColor = layout::kReadoutFill;

    // Tags of the controls: the knobs and switches use their parameter's index.
    static constexpr std::int32_t kAboutTag = layout::kAboutTag;

    // False when the panel could not be loaded (out of memory): the effect then refuses to exist.
    bool hasPanel() const { return background && background->isLoaded(); }

    // For tools and tests that reach the editor through the loaded library (inline only).
    bool isWindowOpen() const { return isOpen.load(std::memory_order_seq_cst); }
    std::int32_t getHighlightedIndex() const { return highlightedIndex.load(std::memory_order_relaxed); }
    CBitmap* getBackgroundBitmap() const { return background; }
    CBitmap* getHandleLit() const { return handleLit; }
    CBitmap* getHandleDim() const { return handleDim; }
    // The scale of the window open now or last.
    double getScale() const { return windowScale.load(std::memory_order_relaxed); }

private:
    // Steps of open that may run out of memory; whatever they made is in `frame` or held.
    void buildWindow(void* parentWindow, const layout::Scale& scale);
    const layout::Scale& nextScale(bool onDesktop);
    void setRect(HostSize size);
    // Puts every read-out back into the normal colour when another knob parameter than the
    // highlighted one changes.
    void resetReadouts(std::int32_t index);

    // The controls by tag, valid while the window is open (the frame owns them): knobs and
    // read-outs by their parameter's index, switches by tag - layout::kFirstSwitchTag.
    CKnob* knobs[layout::kKnobCount] = {};
    CParamDisplay* readouts[layout::kKnobCount] = {};
    COnOffButton* switches[layout::kSwitchCount] = {};
    CSplashScreen* aboutScreen = nullptr;
    CBitmap* background = nullptr;
    CBitmap* handleLit = nullptr;
    CBitmap* handleDim = nullptr;
    // The desktop's scale as last read (-1: not read yet); window thread only.
    double desktopScaleRead = -1.0;
    std::atomic<double> windowScale{1.0};
    // The host's units for the open window, checked against the area it gives; window thread.
    HostUnitsCheck hostUnits;
    // Set once the controls exist, cleared before they are deleted. Sequentially consistent
    // together with forwardsInFlight: a forward either sees the window closed or is waited for.
    std::atomic<bool> isOpen{false};
    // The knob parameter whose read-out was highlighted last; kept across open and close.
    std::atomic<std::int32_t> highlightedIndex{0};
    // setParameter calls that may be touching controls right now.
    std::atomic<std::int32_t> forwardsInFlight{0};
};
