// The LV2 UI: the chorus editor in an X11 window inside the host's (ui:parent), shown for a
// PortMirrorEffect that holds what the host sends (port_event), opened through EffectEditor as
// every format opens it. The editor's values and gestures go back as write_function and ui:touch
// calls, its size through ui:resize; the host's scale (ui:scaleFactor among the options) counts
// as the host's announced scale. Everything runs on the host's UI thread.
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "formats/adapter/effect_editor.h"
#include "formats/adapter/float_bits.h"
#include "formats/adapter/format_host_callback.h"
#include "formats/adapter/port_mirror_effect.h"
#include "formats/lv2/lv2_ports.h"
#include "host/gui/aeff_gui_editor.h"
#include "host/gui/frame.h"

namespace {

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f && *f; ++f) {
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    }
    return nullptr;
}

// The host's ui:scaleFactor, or 0 when it gives none.
float scaleFromOptions(const LV2_Options_Option* options, const LV2_URID_Map* map) {
    if (!options || !map) return 0.0f;
    const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    const LV2_URID doubleType = map->map(map->handle, LV2_ATOM__Double);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
        if (o->key != scaleKey || !o->value) continue;
        if (o->type == floatType && o->size == sizeof(float)) return *static_cast<const float*>(o->value);
        if (o->type == doubleType && o->size == sizeof(double))
            return static_cast<float>(*static_cast<const double*>(o->value));
    }
    return 0.0f;
}

class ChorusUi final : public EffectHost {
public:
    ChorusUi(LV2UI_Write_Function write, LV2UI_Controller controller) : write(write), controller(controller) {}
    ~ChorusUi() override {
        editor.close();
        // The effect deletes its editor.
    }

    bool open(const LV2_Feature* const* features, LV2UI_Widget* widget) {
        void* parent = const_cast<void*>(findFeature(features, LV2_UI__parent));
        if (!parent) return false;
        resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize));
        touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
        attachEffectHost(effect.getAeffect(), this);
        if (!effect.isReady()) return false;
        const float scale = scaleFromOptions(
            static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options)),
            static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map)));
        if (scale > 0.0f) editor.setScale(scale);
        if (!editor.open(parent) || !editor.window()) return false;
        *widget = editor.window();
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (editor.size(width, height)) sizeWindow(width, height);
        return true;
    }

    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
        const std::int32_t parameter = lv2::parameterOfPort(port);
        if (parameter < 0 || format != 0 || size != sizeof(float) || !buffer) return;
        const float normalised = lv2::normalisedFromPort(parameter, *static_cast<const float*>(buffer));
        // Hosts send every port's value when the UI opens and echo the UI's own writes: a value the
        // editor shows already is no change, and must not light its read-out as a change does.
        const float shown = effect.getParameter(parameter);
        const bool same = isContinuousParameter(parameter)
                              ? floatBits(normalised) == floatBits(shown)
                              : switchIsOn(normalised) == switchIsOn(shown);
        if (!same) effect.setParameter(parameter, normalised);
    }

    void idle() { editor.idle(); }

    // What the editor tells its host.
    void automate(std::int32_t index, float normalised) override {
        if (!isValidParameter(index) || !write) return;
        const float value = lv2::portFromNormalised(index, normalised);
        write(controller, lv2::controlPort(index), sizeof value, 0, &value);
    }
    void beginEdit(std::int32_t index) override { grab(index, true); }
    void endEdit(std::int32_t index) override { grab(index, false); }
    bool sizeWindow(std::int32_t width, std::int32_t height) override {
        // The X11 embedding of GTK hosts lays the window out from its hints, in GTK's units as
        // ui:resize is; see ChorusEditor::getRect.
        AEffGUIEditor* gui = editor.editor();
        if (CFrame* frame = gui ? gui->getFrame() : nullptr) frame->hintHostSize(width, height);
        return resize && resize->ui_resize(resize->handle, width, height) == 0;
    }

private:
    void grab(std::int32_t index, bool grabbed) {
        if (touch && isValidParameter(index)) touch->touch(touch->handle, lv2::controlPort(index), grabbed);
    }

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    PortMirrorEffect effect;
    EffectEditor editor{effect.getAeffect()};
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (!pluginUri || std::strcmp(pluginUri, lv2::kPluginUri) != 0 || !widget) return nullptr;
    try {
        auto ui = std::make_unique<ChorusUi>(write, controller);
        if (!ui->open(features, widget)) return nullptr;
        return ui.release();
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) { delete static_cast<ChorusUi*>(handle); }

void portEvent(LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
    static_cast<ChorusUi*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) {
    static_cast<ChorusUi*>(handle)->idle();
    return 0;
}

const LV2UI_Idle_Interface kIdleInterface = {idle};

const void* extensionData(const char* uri) {
    return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdleInterface : nullptr;
}

const LV2UI_Descriptor kDescriptor = {lv2::kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
