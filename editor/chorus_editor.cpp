#include "editor/chorus_editor.h"

#include <memory>
#include <new>
#include <thread>

#include "chorusResources.h"  // generated: the bitmaps of resources/ by id
#include "editor/text_converters.h"

namespace {

enum BitmapId : std::int32_t {
    kPanelBitmap = 128,
    kHandleLitBitmap = 129,
    kHandleDimBitmap = 130,
    kAboutBitmap = 131,
    kLedStripBitmap = 132,
};

enum Tag : std::int32_t {
    kMixTag = 0,
    kSpreadTag,
    kDelayTag,
    kRate1Tag,
    kRate2Tag,
    kDepthTag,
    kBypassTag,
    kVoicesTag,
    kStereoVoicesTag,
};
constexpr std::int32_t kKnobCount = 6;

// Knob rectangles by tag; each knob repaints the panel under its own rectangle. Mix sits one
// pixel higher than the others.
constexpr CRect kKnobRects[kKnobCount] = {
    {27, 113, 63, 149},   // Mix
    {94, 114, 130, 150},  // Spread
    {138, 114, 174, 150}, // Delay
    {182, 114, 218, 150}, // Rate1
    {225, 114, 261, 150}, // Rate2
    {269, 114, 305, 150}, // Depth
};

// Read-outs by parameter: two rows of three on the light-blue panel.
constexpr CRect kDisplayRects[kKnobCount] = {
    {173, 27, 211, 44},  // Mix
    {214, 27, 252, 44},  // Spread
    {255, 27, 293, 44},  // Delay
    {173, 45, 211, 62},  // Rate1
    {214, 45, 252, 62},  // Rate2
    {255, 45, 293, 62},  // Depth
};
constexpr CParamDisplay::StringConvert kConverters[kKnobCount] = {
    percentStringConvert, percentStringConvert, delayStringConvert,
    rateStringConvert,    rateStringConvert,    depthStringConvert,
};

constexpr CPoint kOnSwitchCorner{16, 22};
constexpr CPoint kVoicesSwitchCorner{70, 70};
constexpr CPoint kStereoSwitchCorner{139, 70};

// The title is the about screen's click area; the picture covers the read-out panel.
constexpr CRect kAboutClickArea{55, 11, 150, 60};
constexpr CPoint kAboutCorner{167, 25};

}  // namespace

ChorusEditor::ChorusEditor(AudioEffect* owner) : AEffGUIEditor(owner) {
    registerResourceTable(chorusResources);
    // Out of memory here must not escape into the effect's constructor: the effect sees an
    // editor without its panel (hasPanel) and gives the host no instance.
    try {
        background = new CBitmap(kPanelBitmap);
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

VstInt32 ChorusEditor::open(void* parentWindow) {
    // A host that opens again without closing gets one window, not a leaked second one.
    if (frame) close();
    if (!AEffGUIEditor::open(parentWindow)) return 0;
    // Running out of memory leaves no half-built window behind and nothing escapes to the host.
    try {
        buildWindow(parentWindow);
    } catch (const std::bad_alloc&) {
        close();
        return 0;
    }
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

void ChorusEditor::buildWindow(void* parentWindow) {
    handleLit = loadBitmap(kHandleLitBitmap);
    handleDim = loadBitmap(kHandleDimBitmap);
    // The switches and the about screen keep their own holds on these two.
    const BitmapHold ledStrip{loadBitmap(kLedStripBitmap)};

    const CRect frameSize{0, 0, background->getWidth(), background->getHeight()};
    frame = new CFrame(frameSize, parentWindow, this);
    frame->setBackground(background);

    // Knobs, in tag order.
    CKnob** knobs[kKnobCount] = {&mixKnob, &spreadKnob, &delayKnob, &rate1Knob, &rate2Knob, &depthKnob};
    for (std::int32_t tag = 0; tag < kKnobCount; ++tag) {
        const CRect& size = kKnobRects[tag];
        CBitmap* handle = handleLit;
        if (tag == kRate2Tag && !(effect->getParameter(kVoicesTag) > 0.5f)) handle = handleDim;
        auto knob = std::make_unique<CKnob>(size, this, tag, background, handle, CPoint{size.left, size.top});
        knob->setValue(effect->getParameter(tag));
        *knobs[tag] = addTo(frame, std::move(knob));
    }

    // LED switches: one frame of the strip each, unlit above, lit below.
    const std::int32_t ledWidth = ledStrip.bitmap->getWidth();
    const std::int32_t ledHeight = ledStrip.bitmap->getHeight() / 2;
    auto makeSwitch = [&](CPoint corner, std::int32_t tag, float value) {
        const CRect size{corner.h, corner.v, corner.h + ledWidth, corner.v + ledHeight};
        auto button = std::make_unique<COnOffButton>(size, this, tag, ledStrip.bitmap);
        button->setValue(value);
        return addTo(frame, std::move(button));
    };
    // The On LED is lit while the effect is not bypassed.
    onSwitch = makeSwitch(kOnSwitchCorner, kBypassTag, 1.0f - effect->getParameter(kBypassTag));
    voicesSwitch = makeSwitch(kVoicesSwitchCorner, kVoicesTag, effect->getParameter(kVoicesTag));
    stereoSwitch = makeSwitch(kStereoSwitchCorner, kStereoVoicesTag, effect->getParameter(kStereoVoicesTag));

    // Read-outs, in parameter order; they take no mouse input.
    CParamDisplay** displays[kKnobCount] = {&mixDisplay,   &spreadDisplay, &delayDisplay,
                                            &rate1Display, &rate2Display,  &depthDisplay};
    for (std::int32_t index = 0; index < kKnobCount; ++index) {
        auto display = std::make_unique<CParamDisplay>(kDisplayRects[index], nullptr, 0);
        display->setHoriAlign(kLeftText);
        display->setFont(kNormalFontSmaller);
        display->setFontColor(readoutTextColor);
        display->setBackColor(panelColor);
        display->setFrameColor(panelColor);
        display->setStringConvert(kConverters[index]);
        display->setValue(effect->getParameter(index));
        *displays[index] = addTo(frame, std::move(display));
    }

    // The about screen, added last so it lies on top of the read-outs it covers.
    const BitmapHold aboutImage{loadBitmap(kAboutBitmap)};
    const CRect aboutDisplay{kAboutCorner.h, kAboutCorner.v, kAboutCorner.h + aboutImage.bitmap->getWidth(),
                             kAboutCorner.v + aboutImage.bitmap->getHeight()};
    aboutScreen = addTo(frame, std::make_unique<CSplashScreen>(kAboutClickArea, this, kAboutTag, aboutImage.bitmap,
                                                               aboutDisplay, CPoint{0, 0}));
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

CParamDisplay* ChorusEditor::displayFor(std::int32_t index) const {
    switch (index) {
        case kMixTag: return mixDisplay;
        case kSpreadTag: return spreadDisplay;
        case kDelayTag: return delayDisplay;
        case kRate1Tag: return rate1Display;
        case kRate2Tag: return rate2Display;
        case kDepthTag: return depthDisplay;
        default: return nullptr;
    }
}

CKnob* ChorusEditor::knobFor(std::int32_t index) const {
    switch (index) {
        case kMixTag: return mixKnob;
        case kSpreadTag: return spreadKnob;
        case kDelayTag: return delayKnob;
        case kRate1Tag: return rate1Knob;
        case kRate2Tag: return rate2Knob;
        case kDepthTag: return depthKnob;
        default: return nullptr;
    }
}

void ChorusEditor::setParameter(VstInt32 index, float) {
    // Announce the forward before looking at isOpen: close() clears isOpen and then waits for
    // this count, so either this call sees the window closed or close() waits for it.
    forwardsInFlight.fetch_add(1);
    if (isOpen.load()) {
        if (index >= kMixTag && index <= kDepthTag) {
            resetReadouts(index);
            const float current = effect->getParameter(index);
            CParamDisplay* display = displayFor(index);
            display->setFontColor(highlightTextColor);
            display->setValue(current);
            knobFor(index)->setValue(current);
        } else if (index == kBypassTag) {
            onSwitch->setValue(1.0f - effect->getParameter(kBypassTag));
        } else if (index == kVoicesTag) {
            // Rate2 does nothing while only two voices run: its handle goes dark.
            const float voices = effect->getParameter(kVoicesTag);
            rate2Knob->setHandleBitmap(voices < 0.5f ? handleDim : handleLit);
            rate2Knob->setDirty(true);  // a new handle alone does not mark the knob
            voicesSwitch->setValue(voices);
        } else if (index == kStereoVoicesTag) {
            stereoSwitch->setValue(effect->getParameter(kStereoVoicesTag));
        }
        postUpdate();
    }
    forwardsInFlight.fetch_sub(1);
}

void ChorusEditor::resetReadouts(std::int32_t index) {
    if (highlightedIndex.exchange(index, std::memory_order_relaxed) == index) return;
    for (std::int32_t i = 0; i < kKnobCount; ++i) {
        CParamDisplay* display = displayFor(i);
        display->setFontColor(readoutTextColor);
        display->setValue(effect->getParameter(i));
        display->setDirty(true);
    }
}

void ChorusEditor::valueChanged(CDrawContext* context, CControl* control) {
    const std::int32_t tag = control->getTag();
    if (tag < kMixTag || tag > kStereoVoicesTag) return;  // the about screen
    float value = control->getValue();
    if (tag == kBypassTag) value = 1.0f - value;  // the On LED is lit while not bypassed
    getEffectX()->setParameterAutomated(tag, value);
    // A key-driven change has no context: the control stays dirty until the next idle.
    if (context) control->update(context);
}
