// A tiny editor on the toolkit, with generated bitmaps, for testing the toolkit on its own: two
// knobs, a switch, a read-out and a splash screen, laid out like a real 340 x 200 editor.
#pragma once

#include <cstdio>
#include <mutex>
#include <vector>

#include "host/gui/embedded_resources.h"
#include "host/gui/vstgui.h"
#include "tests/support/bmp_writer.h"

namespace toolkit_test {

enum ResourceId : std::int32_t {
    kPanelId = 9100,
    kHandleId = 9101,
    kStripId = 9102,
    kAboutId = 9103,
    kMissingId = 9104,  // never registered
};

// Panel pixels encode their own position, so any blit offset error shows; none is pure white.
constexpr CPixel panelPixel(int x, int y) {
    return (static_cast<CPixel>(x % 256) << 16) | (static_cast<CPixel>(y) << 8) | (x / 256 + 1);
}
constexpr CPixel kHandleDot = 0xff6444;
constexpr CPixel kHandleLight = 0xffa090;
constexpr CPixel kStripOff = 0x204020;
constexpr CPixel kStripOn = 0xe02020;
constexpr CPixel kAboutInk = 0x6084a6;
constexpr CPixel kAboutPaper = 0xaee8ef;
constexpr CColor kReadoutText{102, 125, 172, 0};
constexpr CColor kReadoutBack{174, 232, 239, 0};

struct Resources {
    std::vector<std::uint8_t> panel, handle, strip, about;
    EmbeddedResource entries[4];
    EmbeddedResourceTable table;

    Resources() {
        std::vector<CPixel> pixels;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 340; ++x) pixels.push_back(panelPixel(x, y));
        panel = testbmp::encode(340, 200, 24, pixels);
        const CPixel w = 0xffffff;
        handle = testbmp::encode(4, 4, 24, {w, kHandleDot, kHandleDot, w,  //
                                            kHandleDot, kHandleLight, kHandleDot, kHandleDot,
                                            kHandleDot, kHandleDot, kHandleDot, kHandleDot,
                                            w, kHandleDot, kHandleDot, w});
        pixels.assign(12 * 20, kStripOff);
        for (int i = 12 * 10; i < 12 * 20; ++i) pixels[static_cast<std::size_t>(i)] = kStripOn;
        strip = testbmp::encode(12, 20, 24, pixels);
        pixels.assign(128 * 40, 1);  // paper, with an inked band in rows 10 to 19
        for (int i = 128 * 10; i < 128 * 20; ++i) pixels[static_cast<std::size_t>(i)] = 0;
        about = testbmp::encode(128, 40, 1, pixels, {kAboutInk, kAboutPaper});
        entries[0] = {kPanelId, panel.data(), panel.size()};
        entries[1] = {kHandleId, handle.data(), handle.size()};
        entries[2] = {kStripId, strip.data(), strip.size()};
        entries[3] = {kAboutId, about.data(), about.size()};
        table = {entries, 4};
    }
    static const EmbeddedResourceTable& get() {
        static const Resources resources;
        return resources.table;
    }
};

struct HostEvent {
    VstInt32 opcode;
    VstInt32 index;
    float value;
    bool operator==(const HostEvent&) const = default;
};

// The effect side: records what reaches the host.
class TestEffect : public AudioEffectX {
public:
    TestEffect() : AudioEffectX(&TestEffect::callback, 1, 12) {}

    void setParameter(VstInt32 index, float v) override;
    float getParameter(VstInt32 index) override {
        return index >= 0 && index < 12 ? params[index] : 0.0f;
    }
    std::vector<HostEvent> hostEvents() {
        std::lock_guard lock(mutex);
        return events;
    }
    void clearHostEvents() {
        std::lock_guard lock(mutex);
        events.clear();
    }

    float params[12] = {};

private:
    static VstIntPtr callback(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
        auto* self = static_cast<TestEffect*>(AudioEffect::fromAeffect(e));
        if (self && (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit ||
                     opcode == audioMasterEndEdit)) {
            std::lock_guard lock(self->mutex);
            self->events.push_back({opcode, index, opcode == audioMasterAutomate ? opt : 0.0f});
        }
        return opcode == audioMasterVersion ? 2400 : 0;
    }
    std::mutex mutex;
    std::vector<HostEvent> events;
};

inline void percentText(float value, char* text) {
    std::snprintf(text, 256, "%d%%", static_cast<int>(value * 100.0f + 0.5f));
}

struct ListenerCall {
    std::int32_t tag;
    float value;
    bool withContext;
};

class TestEditor : public AEffGUIEditor, public CControlListener {
public:
    explicit TestEditor(TestEffect* owner) : AEffGUIEditor(owner) {
        registerResourceTable(Resources::get());
        rect = {0, 0, 200, 340};
    }

    VstInt32 open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return 0;
        CBitmap* panel = new CBitmap(kPanelId);
        handle = new CBitmap(kHandleId);
        CBitmap* strip = new CBitmap(kStripId);
        CBitmap* about = new CBitmap(kAboutId);
        frame = new CFrame({0, 0, 340, 200}, parent, this);
        frame->setBackground(panel);
        knob0 = new CKnob({27, 113, 63, 149}, this, 0, panel, handle, {27, 113});
        knob1 = new CKnob({94, 114, 130, 150}, this, 1, panel, handle, {94, 114});
        button = new COnOffButton({16, 22, 28, 32}, this, 6, strip);
        display = new CParamDisplay({173, 27, 211, 44});
        display->setHoriAlign(kLeftText);
        display->setFont(kNormalFontSmaller);
        display->setFontColor(kReadoutText);
        display->setBackColor(kReadoutBack);
        display->setFrameColor({0, 0, 0, 0});
        display->setStringConvert(percentText);
        splash = new CSplashScreen({55, 11, 150, 60}, this, 10, about, {167, 25, 295, 65});
        for (CControl* c : std::initializer_list<CControl*>{knob0, knob1, button, display, splash})
            frame->addView(c);
        panel->forget();
        strip->forget();
        about->forget();
        return 1;
    }

    void close() override {
        delete frame;
        frame = nullptr;
        if (handle) handle->forget();
        handle = nullptr;
        AEffGUIEditor::close();
    }

    void setParameter(VstInt32 index, float value) override {
        if (!frame) return;
        if (index == 0) {
            knob0->setValue(value);
            display->setValue(value);
        }
        postUpdate();
    }

    void valueChanged(CDrawContext* context, CControl* control) override {
        calls.push_back({control->getTag(), control->getValue(), context != nullptr});
        if (control->getTag() < 10) getEffectX()->setParameterAutomated(control->getTag(), control->getValue());
        if (context) control->update(context);
    }

    std::vector<ListenerCall> calls;
    CKnob* knob0 = nullptr;
    CKnob* knob1 = nullptr;
    COnOffButton* button = nullptr;
    CParamDisplay* display = nullptr;
    CSplashScreen* splash = nullptr;
    CBitmap* handle = nullptr;
};

inline void TestEffect::setParameter(VstInt32 index, float v) {
    if (index >= 0 && index < 12) params[index] = v;
    if (auto* e = static_cast<TestEditor*>(getEditor())) e->setParameter(index, v);
}

}  // namespace toolkit_test
