// One VST 3 instance of the chorus: a single object that is the component, its audio processor
// and its edit controller (hosts find the controller by asking the component for it, so one
// class id serves both and the two can never disagree about a value). It drives the effect
// through the format adapter.
//
// IComponent and IEditController both declare setState and getState; the two faces below give
// each its own entry in its own vtable.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "formats/adapter/effect_adapter.h"
#include "formats/adapter/effect_host.h"
#include "formats/vst3/vst3_abi.h"

class ChorusVst3View;

namespace vst3_faces {
class ComponentFace : public vst3::IComponent {
public:
    vst3::tresult PEKT_VST3_API setState(vst3::IBStream* state) final { return loadState(state); }
    vst3::tresult PEKT_VST3_API getState(vst3::IBStream* state) final { return saveState(state); }

protected:
    ~ComponentFace() = default;
    virtual vst3::tresult loadState(vst3::IBStream* state) = 0;
    virtual vst3::tresult saveState(vst3::IBStream* state) = 0;
};

class ControllerFace : public vst3::IEditController {
public:
    vst3::tresult PEKT_VST3_API setState(vst3::IBStream* state) final { return loadControllerState(state); }
    vst3::tresult PEKT_VST3_API getState(vst3::IBStream* state) final { return saveControllerState(state); }

protected:
    ~ControllerFace() = default;
    virtual vst3::tresult loadControllerState(vst3::IBStream* state) = 0;
    virtual vst3::tresult saveControllerState(vst3::IBStream* state) = 0;
};
}  // namespace vst3_faces

class ChorusVst3 final : public vst3_faces::ComponentFace,
                         public vst3_faces::ControllerFace,
                         public vst3::IAudioProcessor,
                         public vst3::IProcessContextRequirements,
                         private EffectHost {
public:
    // With one reference, which the caller owns; null when memory runs out.
    static ChorusVst3* create();

    // --- FUnknown ------------------------------------------------------------------------------
    vst3::tresult PEKT_VST3_API queryInterface(const vst3::TUID iid, void** object) override;
    vst3::uint32 PEKT_VST3_API addRef() override;
    vst3::uint32 PEKT_VST3_API release() override;

    // --- IPluginBase (one instance whichever face the host initialises) ---------------------
    vst3::tresult PEKT_VST3_API initialize(vst3::FUnknown* context) override;
    vst3::tresult PEKT_VST3_API terminate() override;

    // --- IComponent -----------------------------------------------------------------------------
    vst3::tresult PEKT_VST3_API getControllerClassId(vst3::TUID classId) override;
    vst3::tresult PEKT_VST3_API setIoMode(vst3::int32 mode) override;
    vst3::int32 PEKT_VST3_API getBusCount(vst3::MediaType type, vst3::BusDirection direction) override;
    vst3::tresult PEKT_VST3_API getBusInfo(vst3::MediaType type, vst3::BusDirection direction, vst3::int32 index,
                                           vst3::BusInfo& bus) override;
    vst3::tresult PEKT_VST3_API getRoutingInfo(vst3::RoutingInfo& in, vst3::RoutingInfo& out) override;
    vst3::tresult PEKT_VST3_API activateBus(vst3::MediaType type, vst3::BusDirection direction, vst3::int32 index,
                                            vst3::TBool state) override;
    vst3::tresult PEKT_VST3_API setActive(vst3::TBool state) override;

    // --- IAudioProcessor ------------------------------------------------------------------------
    vst3::tresult PEKT_VST3_API setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 inputCount,
                                                   vst3::SpeakerArrangement* outputs, vst3::int32 outputCount) override;
    vst3::tresult PEKT_VST3_API getBusArrangement(vst3::BusDirection direction, vst3::int32 index,
                                                  vst3::SpeakerArrangement& arrangement) override;
    vst3::tresult PEKT_VST3_API canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
    vst3::uint32 PEKT_VST3_API getLatencySamples() override;
    vst3::tresult PEKT_VST3_API setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult PEKT_VST3_API setProcessing(vst3::TBool state) override;
    vst3::tresult PEKT_VST3_API process(vst3::ProcessData& data) override;  // [audio thread]
    vst3::uint32 PEKT_VST3_API getTailSamples() override;
    // The chorus reads nothing of the host's transport or tempo.
    vst3::uint32 PEKT_VST3_API getProcessContextRequirements() override { return 0; }

    // --- IEditController ------------------------------------------------------------------------
    vst3::tresult PEKT_VST3_API setComponentState(vst3::IBStream* state) override;
    vst3::int32 PEKT_VST3_API getParameterCount() override;
    vst3::tresult PEKT_VST3_API getParameterInfo(vst3::int32 index, vst3::ParameterInfo& info) override;
    vst3::tresult PEKT_VST3_API getParamStringByValue(vst3::ParamID id, vst3::ParamValue value,
                                                      vst3::String128 text) override;
    vst3::tresult PEKT_VST3_API getParamValueByString(vst3::ParamID id, vst3::char16* text,
                                                      vst3::ParamValue& value) override;
    vst3::ParamValue PEKT_VST3_API normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::ParamValue PEKT_VST3_API plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) override;
    vst3::ParamValue PEKT_VST3_API getParamNormalized(vst3::ParamID id) override;
    vst3::tresult PEKT_VST3_API setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult PEKT_VST3_API setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* PEKT_VST3_API createView(vst3::FIDString name) override;

    // --- for the view ---------------------------------------------------------------------------
    EffectAdapter& effect() { return *adapter; }
    // The editor is one window: the first view to attach holds it until it is removed.
    bool claimEditor(ChorusVst3View* view);
    void releaseEditor(ChorusVst3View* view);

private:
    ChorusVst3() = default;
    ~ChorusVst3();

    vst3::tresult loadState(vst3::IBStream* state) override;
    vst3::tresult saveState(vst3::IBStream* state) override;
    vst3::tresult loadControllerState(vst3::IBStream* state) override;
    vst3::tresult saveControllerState(vst3::IBStream* state) override;

    // EffectHost: the editor's edits, on the UI thread, straight to the host's handler.
    void automate(std::int32_t index, float normalised) override;
    void beginEdit(std::int32_t index) override;
    void endEdit(std::int32_t index) override;
    bool sizeWindow(std::int32_t width, std::int32_t height) override;

    std::atomic<vst3::uint32> references{1};
    int initializations = 0;
    std::unique_ptr<EffectAdapter> adapter;
    vst3::IComponentHandler* handler = nullptr;
    ChorusVst3View* editorView = nullptr;
    // The parameters whose edit the editor has begun and not yet ended (UI thread only).
    std::array<bool, kNumParameters> editing{};
    double sampleRate = 44100.0;
    // False after a rate whose delay ring could not be allocated, until one is set that takes.
    bool rateTaken = true;
    bool active = false;
};
