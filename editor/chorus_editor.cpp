#include "editor/chorus_editor.h"

#include <memory>
#include <new>
#include <thread>

#include "chorusResources.h"  // generated: the bitmaps of resources/ by id
#include "editor/editor_scale.h"
#include "dsp/parameter_table.h"
#include "editor/text_converters.h"
#include "host/gui/desktop_scale.h"
#include "host/gui/host_units.h"

namespace {

// A control's tag is its parameter's index: the knobs are the continuous parameters, the
// switches the rest.
static_assert(layout::kKnobCount == kNumContinuousParameters && layout::kFirstSwitchTag == kBypass &&
              layout::kFirstSwitchTag + layout::kSwitchCount == kNumParameters);
enum Tag : std::int32_t {
    kRate2Tag = kRate2,
    kBypassTag = kBypass,
    kVoicesTag = kVoices,
    kStereoVoicesTag = kStereoVoices,
};

// The text converter of each read-out, by parameter.
constexpr CParamDisplay::StringConvert kConverters[layout::kKnobCount] = {
    percentStringConvert, percentStringConvert, delayStringConvert,
    rateStringConvert,    rateStringConvert,    depthStringConvert,
};

}  // namespace

ChorusEditor* ChorusEditor::create(AudioEffect* effect) {
    auto* editor = new (std::nothrow) ChorusEditor(effect);
    if (editor) editor->setKnobMode(kLinearMode);
    return editor;
}

ChorusEditor::ChorusEditor(AudioEffect* owner) : AEffGUIEditor(owner) {
    registerResourceTable(chorusResources);
    // Out of memory here must not escape into the effect's constructor: the effect sees an
    // editor without its panel (hasPanel) and gives the host no instance.
    try {
        background = new CBitmap(layout::kPanelBitmap.id);
    } catch (const std::bad_alloc&) {
        background = nullptr;
        return;
    }
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<std::int16_t>(background->getHeight());
    rect.right = static_cast<std::int16_t>(background->getWidth());
}

ChorusEditor::~ChorusEditor() {
    // A host may delete the effect with the window still open; the frame must not outlive us.
    if (frame || isOpen.load()) close();
    if (background) background->forget();
    background = nullptr;
}

const layout::Scale& ChorusEditor::nextScale(bool onDesktop) {
    // The desktop counts only for a window on it, not for a frame drawn in memory; it is read
    // once and kept until a window is opened on it again.
    double desktop = 0.0;
    if (onDesktop) {
        if (desktopScaleRead < 0.0) desktopScaleRead = desktopScale();
        desktop = desktopScaleRead;
    }
    return chooseScale(userScale(), getHostScale(), desktop);
}

void ChorusEditor::setRect(HostSize size) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<std::int16_t>(size.height);
    rect.right = static_cast<std::int16_t>(size.width);
}

bool ChorusEditor::getRect(ERect** out) {
    // Before an open, the size that open will give: hosts size their window from it. The host's
    // window is not known yet; its toolkit, running in this process, is.
    if (!frame && hasPanel())
        setRect(editorSizeInHostUnits(nextScale(true), hostPixelsPerUnit(nullptr)));
    return AEffGUIEditor::getRect(out);
}

VstInt32 ChorusEditor::open(void* parentWindow) {
    // A host that opens again without closing gets one window, not a leaked second one.
    if (frame) close();
    if (!AEffGUIEditor::open(parentWindow)) return 0;
    if (parentWindow) desktopScaleRead = -1.0;  // the desktop's setting may have changed since
    const layout::Scale& scale = nextScale(parentWindow != nullptr);
    // Running out of memory leaves no half-built window behind and nothing escapes to the host.
    try {
        buildWindow(parentWindow, scale);
    } catch (const std::bad_alloc&) {
        close();
        return 0;
    }
    windowScale.store(scale.factor, std::memory_order_relaxed);
    // A host that sized its window before the scale or its window was known is told the size it
    // has now, in its units.
    const int perUnit = parentWindow ? hostPixelsPerUnit(parentWindow) : 1;
    hostUnits.start(frame->getWidth(), frame->getHeight(), perUnit);
    const ERect before = rect;
    setRect(editorSizeInHostUnits(scale, perUnit));
    if (rect.right != before.right || rect.bottom != before.bottom)
        getEffectX()->sizeWindow(rect.right, rect.bottom);
    isOpen.store(true);
    postUpdate();
    return 1;
}

namespace {

// Gives the control to the frame, or deletes it if the frame cannot take it.
template <typename Control>
Control* addTo(CFrame* frame, std::unique_ptr<Control> control) {
    frame->addView(control.get());
    return control.release();
}

// The bitmaps are compiled in, so one that does not load means the memory ran out.
CBitmap* loadBitmap(std::int32_t id) {
    auto* bitmap = new CBitmap(id);
    if (!bitmap->isLoaded()) {
        bitmap->forget();
        throw std::bad_alloc();
    }
    return bitmap;
}

// One hold on a bitmap, released when the scope ends.
struct BitmapHold {
    CBitmap* bitmap;
    ~BitmapHold() {
        if (bitmap) bitmap->forget();
    }
};

}  // namespace

void ChorusEditor::buildWindow(void* parentWindow, const layout::Scale& scale) {
    // Every bitmap comes painted at the window's scale; positions and sizes are scaled from the
    // layout. At scale 1 nothing is scaled at all.
    const double factor = scale.factor;
    const bool atScale = factor != 1.0;
    const auto at = [factor](const auto& value) { return layout::scaled(value, factor); };
    handleLit = loadBitmap(layout::kHandleLitBitmap.id + scale.idOffset);
    handleDim = loadBitmap(layout::kHandleDimBitmap.id + scale.idOffset);
    // The switches and the about screen keep their own holds on these two, the frame and the
    // knobs on the panel.
    const BitmapHold ledStrip{loadBitmap(layout::kLedStripBitmap.id + scale.idOffset)};
    CBitmap* panel = background;
    if (atScale) panel = loadBitmap(layout::kPanelBitmap.id + scale.idOffset);
    else panel->remember();
    const BitmapHold panelHold{panel};

    const CRect frameSize{0, 0, panel->getWidth(), panel->getHeight()};
    frame = new CFrame(frameSize, parentWindow, this);
    frame->setBackground(panel);

    // Knobs, in tag order.
    for (std::int32_t tag = 0; tag < layout::kKnobCount; ++tag) {
        const CRect size = at(layout::kKnobRects[tag]);
        CBitmap* handle = handleLit;
        if (tag == kRate2Tag && !switchIsOn(effect->getParameter(kVoicesTag))) handle = handleDim;
        auto knob = std::make_unique<CKnob>(size, this, tag, panel, handle, CPoint{size.left, size.top});
        if (atScale) {
            // The same handle path and the same drag length on the screen as at scale 1.
            knob->setInsetValue(at(layout::kKnobInset));
            knob->setLinearRange(static_cast<float>(CKnob::kLinearRange * factor));
        }
        knob->setValue(effect->getParameter(tag));
        knobs[tag] = addTo(frame, std::move(knob));
    }

    // LED switches: one frame of the strip each, unlit above, lit below. The On LED is lit while
    // the effect is not bypassed.
    const std::int32_t ledWidth = ledStrip.bitmap->getWidth();
    const std::int32_t ledHeight = ledStrip.bitmap->getHeight() / 2;
    for (std::int32_t i = 0; i < layout::kSwitchCount; ++i) {
        const std::int32_t tag = layout::kFirstSwitchTag + i;
        const CPoint corner = at(layout::kSwitchCorners[i]);
        const CRect size{corner.h, corner.v, corner.h + ledWidth, corner.v + ledHeight};
        auto button = std::make_unique<COnOffButton>(size, this, tag, ledStrip.bitmap);
        const float value = effect->getParameter(tag);
        button->setValue(tag == kBypassTag ? 1.0f - value : value);
        switches[i] = addTo(frame, std::move(button));
    }

    // Read-outs, in parameter order; they take no mouse input.
    for (std::int32_t index = 0; index < layout::kKnobCount; ++index) {
        auto display = std::make_unique<CParamDisplay>(at(layout::kReadoutRects[index]), nullptr, 0);
        display->setHoriAlign(kLeftText);
        display->setFont(kNormalFontSmaller);
        if (atScale) {
            display->setFontHeight(at(layout::kReadoutTextHeight));
            display->setTextInset(at(layout::kReadoutTextInset));
        }
        display->setFontColor(readoutTextColor);
        display->setBackColor(panelColor);
        display->setFrameColor(panelColor);
        display->setStringConvert(kConverters[index]);
        display->setValue(effect->getParameter(index));
        readouts[index] = addTo(frame, std::move(display));
    }

    // The about screen, added last so it lies on top of the read-outs it covers.
    const BitmapHold aboutImage{loadBitmap(layout::kAboutBitmap.id + scale.idOffset)};
    const CPoint corner = at(layout::kAboutCorner);
    const CRect aboutDisplay{corner.h, corner.v, corner.h + aboutImage.bitmap->getWidth(),
                             corner.v + aboutImage.bitmap->getHeight()};
    aboutScreen = addTo(frame, std::make_unique<CSplashScreen>(at(layout::kAboutClickArea), this, kAboutTag,
                                                               aboutImage.bitmap, aboutDisplay, CPoint{0, 0}));
}

void ChorusEditor::parentSized(VstInt32 width, VstInt32 height) {
    if (!frame) return;
    const HostSize ask = hostUnits.parentSized(width, height);
    if (ask.width <= 0) return;
    setRect(ask);
    getEffectX()->sizeWindow(ask.width, ask.height);
}

void ChorusEditor::close() {
    // Forwards that start from now on see the window closed; wait for any that passed the test
    // before it was cleared. They do a few stores each, so this wait is short, and it is the
    // window thread that waits, never the thread that forwards.
    isOpen.store(false);
    while (forwardsInFlight.load() != 0) std::this_thread::yield();

    delete frame;  // deletes every control in it
    frame = nullptr;
    if (handleLit) handleLit->forget();
    handleLit = nullptr;
    if (handleDim) handleDim->forget();
    handleDim = nullptr;
    AEffGUIEditor::close();
}

void ChorusEditor::setParameter(VstInt32 index, float) {
    // Announce the forward before looking at isOpen: close() clears isOpen and then waits for
    // this count, so either this call sees the window closed or close() waits for it.
    forwardsInFlight.fetch_add(1);
    if (isOpen.load()) {
        if (index >= 0 && index < layout::kKnobCount) {
            resetReadouts(index);
            const float current = effect->getParameter(index);
            readouts[index]->setFontColor(highlightTextColor);
            readouts[index]->setValue(current);
            knobs[index]->setValue(current);
        } else if (index == kBypassTag) {
            switches[kBypassTag - layout::kFirstSwitchTag]->setValue(1.0f - effect->getParameter(kBypassTag));
        } else if (index == kVoicesTag) {
            // Rate2 does nothing while only two voices run: its handle goes dark.
            const float voices = effect->getParameter(kVoicesTag);
            knobs[kRate2Tag]->setHandleBitmap(switchIsOn(voices) ? handleLit : handleDim);
            knobs[kRate2Tag]->setDirty(true);  // a new handle alone does not mark the knob
            switches[kVoicesTag - layout::kFirstSwitchTag]->setValue(voices);
        } else if (index == kStereoVoicesTag) {
            switches[kStereoVoicesTag - layout::kFirstSwitchTag]->setValue(effect->getParameter(kStereoVoicesTag));
        }
        postUpdate();
    }
    forwardsInFlight.fetch_sub(1);
}

void ChorusEditor::resetReadouts(std::int32_t index) {
    if (highlightedIndex.exchange(index, std::memory_order_relaxed) == index) return;
    for (std::int32_t i = 0; i < layout::kKnobCount; ++i) {
        CParamDisplay* display = readouts[i];
        display->setFontColor(readoutTextColor);
        display->setValue(effect->getParameter(i));
        display->setDirty(true);
    }
}

void ChorusEditor::valueChanged(CDrawContext* context, CControl* control) {
    const std::int32_t tag = control->getTag();
    if (tag < 0 || tag > kStereoVoicesTag) return;  // the about screen
    float value = control->getValue();
    if (tag == kBypassTag) value = 1.0f - value;  // the On LED is lit while not bypassed
    getEffectX()->setParameterAutomated(tag, value);
    // A key-driven change has no context: the control stays dirty until the next idle.
    if (context) control->update(context);
}
