#include "formats/vst3/chorus_vst3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "core/sample_rate_range.h"
#include "formats/adapter/block_pieces.h"
#include "formats/vst3/chorus_vst3_view.h"
#include "formats/vst3/queue_points.h"
#include "formats/vst3/state_stream.h"
#include "formats/vst3/vst3_class.h"
#include "formats/vst3/vst3_text.h"

using namespace vst3;

namespace {

// The effect is made before the host names a sample rate; setupProcessing sets the host's.
constexpr double kRateBeforeSetup = 44100.0;

bool isParameterId(ParamID id) { return id < static_cast<ParamID>(kNumParameters); }

template <typename Interface, typename Self>
bool answer(const TUID iid, void** object, Self* self) {
    if (!sameUid(iid, Interface::iid)) return false;
    *object = static_cast<Interface*>(self);
    return true;
}

// Every sample of the channel is exactly zero.
bool isSilent(const float* channel, std::uint32_t frames) {
    for (std::uint32_t i = 0; i < frames; ++i)
        if (channel[i] != 0.0f) return false;
    return true;
}

}  // namespace

ChorusVst3* ChorusVst3::create() { return new (std::nothrow) ChorusVst3(); }

ChorusVst3::~ChorusVst3() {
    if (handler) handler->release();
}

// --- FUnknown --------------------------------------------------------------------------------

tresult ChorusVst3::queryInterface(const TUID iid, void** object) {
    if (!object) return kInvalidArgument;
    *object = nullptr;
    auto* component = static_cast<IComponent*>(this);
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginBase::iid)) {
        *object = component;
    } else if (!answer<IComponent>(iid, object, this) && !answer<IAudioProcessor>(iid, object, this) &&
               !answer<IEditController>(iid, object, this) &&
               !answer<IProcessContextRequirements>(iid, object, this)) {
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 ChorusVst3::addRef() { return references.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 ChorusVst3::release() {
    const uint32 left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

// --- IPluginBase -------------------------------------------------------------------------------

tresult ChorusVst3::initialize(FUnknown*) {
    // A host that treats the controller face as an object of its own initialises it too.
    if (initializations > 0) {
        ++initializations;
        return kResultOk;
    }
    adapter = EffectAdapter::create(kRateBeforeSetup, this);
    if (!adapter) return kOutOfMemory;
    initializations = 1;
    return kResultOk;
}

tresult ChorusVst3::terminate() {
    if (initializations == 0) return kResultFalse;
    if (--initializations > 0) return kResultOk;
    active = false;
    adapter.reset();
    if (handler) handler->release();
    handler = nullptr;
    return kResultOk;
}

// --- IComponent --------------------------------------------------------------------------------

tresult ChorusVst3::getControllerClassId(TUID) {
    // The controller is this object, found through queryInterface; there is no class of its own.
    return kNotImplemented;
}

tresult ChorusVst3::setIoMode(int32) { return kNotImplemented; }

int32 ChorusVst3::getBusCount(MediaType type, BusDirection direction) {
    return type == kAudio && (direction == kInput || direction == kOutput) ? 1 : 0;
}

tresult ChorusVst3::getBusInfo(MediaType type, BusDirection direction, int32 index, BusInfo& bus) {
    if (type != kAudio || index != 0 || (direction != kInput && direction != kOutput)) return kInvalidArgument;
    bus = {};
    bus.mediaType = kAudio;
    bus.direction = direction;
    bus.channelCount = 2;
    copyToUtf16(bus.name, direction == kInput ? "Main in" : "Main out", 128);
    bus.busType = kMainBus;
    bus.flags = kDefaultActive;
    return kResultOk;
}

tresult ChorusVst3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult ChorusVst3::activateBus(MediaType type, BusDirection direction, int32 index, TBool) {
    return type == kAudio && index == 0 && (direction == kInput || direction == kOutput) ? kResultOk
                                                                                           : kInvalidArgument;
}

tresult ChorusVst3::setActive(TBool state) {
    if (!adapter) return kNotInitialized;
    // Not on a ring made for another rate than the host's (its allocation failed).
    if (state && !rateTaken) return kResultFalse;
    if (state) {
        adapter->activate();
    } else {
        adapter->deactivate();
    }
    active = state != 0;
    return kResultOk;
}

tresult ChorusVst3::loadState(IBStream* stream) {
    if (!adapter) return kNotInitialized;
    StateReadBuffer buffer;
    const std::optional<std::span<const std::uint8_t>> bytes = readStreamBytes(stream, buffer);
    // At once, even while audio runs: the effect takes program and parameter calls from any
    // thread, as from a VST 2 host.
    return bytes && adapter->loadStateBytes(*bytes) ? kResultOk : kResultFalse;
}

tresult ChorusVst3::saveState(IBStream* stream) {
    if (!adapter) return kNotInitialized;
    return writeStreamBytes(stream, adapter->stateBytes()) ? kResultOk : kResultFalse;
}

// --- IAudioProcessor ---------------------------------------------------------------------------

tresult ChorusVst3::setBusArrangements(SpeakerArrangement* inputs, int32 inputCount, SpeakerArrangement* outputs,
                                       int32 outputCount) {
    // Stereo in, stereo out, and nothing else: the buses stay as they are.
    const bool stereo = inputCount == 1 && outputCount == 1 && inputs && outputs && inputs[0] == kStereo &&
                        outputs[0] == kStereo;
    return stereo ? kResultTrue : kResultFalse;
}

tresult ChorusVst3::getBusArrangement(BusDirection direction, int32 index, SpeakerArrangement& arrangement) {
    if (index != 0 || (direction != kInput && direction != kOutput)) return kInvalidArgument;
    arrangement = kStereo;
    return kResultOk;
}

tresult ChorusVst3::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 ChorusVst3::getLatencySamples() { return 0; }

tresult ChorusVst3::setupProcessing(ProcessSetup& setup) {
    if (!adapter) return kNotInitialized;
    if (active || setup.symbolicSampleSize != kSample32) return kResultFalse;
    // The delay ring is sized here, never while audio runs. A rate outside the effect's range
    // changes nothing; one whose ring cannot be allocated leaves the effect unable to run.
    const bool inRange = isAcceptedSampleRate(setup.sampleRate);
    if (!adapter->setSampleRate(setup.sampleRate)) {
        if (inRange) rateTaken = false;
        return kResultFalse;
    }
    rateTaken = true;
    sampleRate = setup.sampleRate;
    return kResultOk;
}

tresult ChorusVst3::setProcessing(TBool) { return adapter ? kResultOk : kNotInitialized; }

tresult ChorusVst3::process(ProcessData& data) {
    if (!adapter) return kNotInitialized;
    if (data.symbolicSampleSize != kSample32) return kInvalidArgument;

    const bool hasAudio = data.numSamples > 0 && data.numInputs > 0 && data.numOutputs > 0 && data.inputs &&
                          data.outputs && data.inputs[0].numChannels >= 2 && data.outputs[0].numChannels >= 2 &&
                          data.inputs[0].channelBuffers32 && data.outputs[0].channelBuffers32 &&
                          data.inputs[0].channelBuffers32[0] && data.inputs[0].channelBuffers32[1] &&
                          data.outputs[0].channelBuffers32[0] && data.outputs[0].channelBuffers32[1];
    // Audio only while switched on; a flush may come at any time.
    if (hasAudio && !active) return kNotInitialized;
    const auto frames = hasAudio ? static_cast<std::uint32_t>(data.numSamples) : 0u;

    const auto apply = [this](ParamID id, ParamValue value) { adapter->setHostValue(static_cast<std::int32_t>(id), value); };
    QueuePoints points(data.inputParameterChanges, isParameterId);
    points.applyOverflow(isParameterId, apply);
    // Without audio (a flush: no samples, buses or channels) the points all apply at once.
    float* const* in = hasAudio ? data.inputs[0].channelBuffers32 : nullptr;
    float* const* out = hasAudio ? data.outputs[0].channelBuffers32 : nullptr;
    runInPieces(
        frames, points.count(), [&](std::uint32_t) { return points.nextTime(); },
        [&](std::uint32_t) { points.applyNext(apply); },
        [&](std::uint32_t start, std::uint32_t length) {
            const float* inputs[2] = {in[0] + start, in[1] + start};
            float* outputs[2] = {out[0] + start, out[1] + start};
            adapter->process(inputs, outputs, length);
        });
    // A block of no frames is one to the effect all the same, after its points, as a VST 2 host's
    // processReplacing of 0 frames is.
    if (data.numSamples == 0 && active) adapter->process(nullptr, nullptr, 0);
    if (hasAudio) {
        AudioBusBuffers& output = data.outputs[0];
        output.silenceFlags = 0;
        for (int channel = 0; channel < 2; ++channel)
            if (isSilent(out[channel], frames)) output.silenceFlags |= std::uint64_t{1} << channel;
    }
    return kResultOk;
}

uint32 ChorusVst3::getTailSamples() {
    // The longest a voice reads behind the input: the largest Delay, the largest Depth swing
    // (in samples) and the interpolator's four points.
    const ::ParameterInfo& delay = parameterInfo(kDelay);
    const ::ParameterInfo& depth = parameterInfo(kDepth);
    const double longestMs = delay.unit.factor + delay.unit.offset;
    return static_cast<uint32>(std::ceil(longestMs * sampleRate / 1000.0) + depth.unit.factor + 4.0);
}

// --- IEditController ---------------------------------------------------------------------------

tresult ChorusVst3::setComponentState(IBStream* stream) {
    // The controller is the component, so it is in line already; a stream the component would
    // refuse is refused here too and changes nothing.
    return loadState(stream);
}

tresult ChorusVst3::loadControllerState(IBStream*) {
    // Everything lives in the component's state; the controller keeps nothing of its own.
    return kResultOk;
}

tresult ChorusVst3::saveControllerState(IBStream*) { return kResultOk; }

int32 ChorusVst3::getParameterCount() { return kNumParameters; }

tresult ChorusVst3::getParameterInfo(int32 index, vst3::ParameterInfo& info) {
    if (!isValidParameter(index)) return kInvalidArgument;
    const std::uint32_t flags = EffectAdapter::flags(index);
    info = {};
    info.id = static_cast<ParamID>(index);
    copyToUtf16(info.title, EffectAdapter::name(index), 128);
    copyToUtf16(info.shortTitle, EffectAdapter::name(index), 128);
    copyToUtf16(info.units, EffectAdapter::label(index), 128);
    info.stepCount = (flags & kParameterStepped) ? 1 : 0;
    info.defaultNormalizedValue = EffectAdapter::defaultValue(index);
    info.unitId = 0;
    if (flags & kParameterAutomatable) info.flags |= vst3::ParameterInfo::kCanAutomate;
    if (flags & kParameterBypass) info.flags |= vst3::ParameterInfo::kIsBypass;
    return kResultOk;
}

tresult ChorusVst3::getParamStringByValue(ParamID id, ParamValue value, String128 text) {
    if (!isParameterId(id) || !text || !std::isfinite(value)) return kInvalidArgument;
    // The VST 2 edition's display text, from the same code.
    char shown[kParameterTextCapacity] = "";
    EffectAdapter::displayText(static_cast<std::int32_t>(id), static_cast<float>(std::clamp(value, 0.0, 1.0)), shown,
                               sizeof shown);
    copyToUtf16(text, shown, 128);
    return kResultOk;
}

tresult ChorusVst3::getParamValueByString(ParamID id, char16* text, ParamValue& value) {
    if (!isParameterId(id)) return kInvalidArgument;
    char ascii[128];
    if (!copyFromUtf16(ascii, text, sizeof ascii)) return kResultFalse;
    const std::optional<float> parsed = EffectAdapter::valueFromText(static_cast<std::int32_t>(id), ascii);
    if (!parsed) return kResultFalse;
    value = *parsed;
    return kResultOk;
}

ParamValue ChorusVst3::normalizedParamToPlain(ParamID id, ParamValue value) {
    // Plain values are the normalised ones; a switch's is its step, 0 or 1.
    if (isParameterId(id) && !isContinuousParameter(static_cast<std::int32_t>(id)))
        return switchIsOn(static_cast<float>(value)) ? 1.0 : 0.0;
    return value;
}

ParamValue ChorusVst3::plainParamToNormalized(ParamID id, ParamValue plain) {
    if (isParameterId(id) && !isContinuousParameter(static_cast<std::int32_t>(id)))
        return switchIsOn(static_cast<float>(plain)) ? 1.0 : 0.0;
    return plain;
}

ParamValue ChorusVst3::getParamNormalized(ParamID id) {
    if (!adapter || !isParameterId(id)) return 0.0;
    return adapter->value(static_cast<std::int32_t>(id));
}

tresult ChorusVst3::setParamNormalized(ParamID id, ParamValue value) {
    if (!adapter) return kNotInitialized;
    if (!isParameterId(id)) return kInvalidArgument;
    return adapter->setHostValue(static_cast<std::int32_t>(id), value) ? kResultOk : kInvalidArgument;
}

tresult ChorusVst3::setComponentHandler(IComponentHandler* newHandler) {
    if (newHandler == handler) return kResultOk;
    if (newHandler) newHandler->addRef();
    if (handler) handler->release();
    handler = newHandler;
    return kResultOk;
}

IPlugView* ChorusVst3::createView(FIDString name) {
    if (!adapter || !name || std::strcmp(name, kEditorViewName) != 0) return nullptr;
    return ChorusVst3View::create(*this);
}

bool ChorusVst3::claimEditor(ChorusVst3View* view) {
    if (editorView && editorView != view) return false;
    editorView = view;
    return true;
}

void ChorusVst3::releaseEditor(ChorusVst3View* view) {
    if (editorView == view) editorView = nullptr;
}

// --- what the editor tells the host ---------------------------------------------------------

void ChorusVst3::automate(std::int32_t index, float normalised) {
    if (!handler || !isValidParameter(index)) return;
    const auto id = static_cast<ParamID>(index);
    // Hosts take a value only inside an edit; a click on a switch makes one of its own.
    const bool alone = !editing[static_cast<std::size_t>(index)];
    if (alone) handler->beginEdit(id);
    handler->performEdit(id, normalised);
    if (alone) handler->endEdit(id);
}

void ChorusVst3::beginEdit(std::int32_t index) {
    if (!handler || !isValidParameter(index)) return;
    editing[static_cast<std::size_t>(index)] = true;
    handler->beginEdit(static_cast<ParamID>(index));
}

void ChorusVst3::endEdit(std::int32_t index) {
    if (!handler || !isValidParameter(index)) return;
    editing[static_cast<std::size_t>(index)] = false;
    handler->endEdit(static_cast<ParamID>(index));
}

bool ChorusVst3::sizeWindow(std::int32_t width, std::int32_t height) {
    return editorView && editorView->requestSize(width, height);
}
