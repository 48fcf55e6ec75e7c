#include "formats/clap/chorus_clap_plugin.h"

#include <cstring>
#include <new>

#include "core/identity.h"
#include "formats/adapter/block_pieces.h"
#include "formats/clap/clap_extensions.h"
#include "formats/clap/state_stream.h"

namespace {

// The effect is made before the host names a sample rate; activate sets the host's.
constexpr double kRateBeforeActivation = 44100.0;

const clap::EventParamValue* asValueEvent(const clap::EventHeader& event) {
    if (event.spaceId != clap::kCoreEventSpace || event.type != clap::kEventParamValue ||
        event.size < sizeof(clap::EventParamValue))
        return nullptr;
    return reinterpret_cast<const clap::EventParamValue*>(&event);
}

}  // namespace

const clap::PluginDescriptor& ChorusClapPlugin::descriptor() {
    static const char* const features[] = {"audio-effect", "chorus", "stereo", nullptr};
    static const clap::PluginDescriptor value{
        clap::kVersion, kClapId, kEffectName, kVendorName, "", "", "", kVersionText, kEffectDescription, features};
    return value;
}

ChorusClapPlugin::ChorusClapPlugin(const clap::Host* owner) : host(owner) {
    record.desc = &descriptor();
    record.pluginData = this;
    record.init = [](const clap::Plugin* p) { return of(p).init(); };
    record.destroy = [](const clap::Plugin* p) { of(p).destroy(); };
    record.activate = [](const clap::Plugin* p, double rate, std::uint32_t min, std::uint32_t max) {
        return of(p).activate(rate, min, max);
    };
    record.deactivate = [](const clap::Plugin* p) { of(p).deactivate(); };
    record.startProcessing = [](const clap::Plugin* p) { return of(p).startProcessing(); };
    record.stopProcessing = [](const clap::Plugin* p) { of(p).stopProcessing(); };
    record.reset = [](const clap::Plugin* p) { of(p).reset(); };
    record.process = [](const clap::Plugin* p, const clap::Process* process) {
        return process ? of(p).process(*process) : clap::kProcessError;
    };
    record.getExtension = [](const clap::Plugin* p, const char* id) { return of(p).extension(id); };
    record.onMainThread = [](const clap::Plugin* p) { of(p).onMainThread(); };
}

const clap::Plugin* ChorusClapPlugin::create(const clap::Host* host) {
    if (!host || host->clapVersion.major < 1) return nullptr;
    auto* plugin = new (std::nothrow) ChorusClapPlugin(host);
    return plugin ? &plugin->record : nullptr;
}

template <typename T>
const T* ChorusClapPlugin::hostExtension(const char* id) const {
    return host->getExtension ? static_cast<const T*>(host->getExtension(host, id)) : nullptr;
}

bool ChorusClapPlugin::init() {
    hostParams = hostExtension<clap::HostParams>(clap::kExtParams);
    hostGui = hostExtension<clap::HostGui>(clap::kExtGui);
    hostTimers = hostExtension<clap::HostTimerSupport>(clap::kExtTimerSupport);
    hostFds = hostExtension<clap::HostPosixFdSupport>(clap::kExtPosixFdSupport);
    effect = EffectAdapter::create(kRateBeforeActivation, this);
    return effect != nullptr;
}

void ChorusClapPlugin::destroy() {
    destroyGui();
    effect.reset();
    delete this;
}

bool ChorusClapPlugin::activate(double sampleRate, std::uint32_t, std::uint32_t) {
    if (!effect || active) return false;
    // The ring is sized here, on the main thread, never while audio runs.
    if (!effect->setSampleRate(sampleRate)) return false;
    effect->activate();
    active = true;
    return true;
}

void ChorusClapPlugin::deactivate() {
    if (!active) return;
    effect->deactivate();
    active = false;
}

bool ChorusClapPlugin::startProcessing() { return true; }

void ChorusClapPlugin::stopProcessing() {}

void ChorusClapPlugin::reset() {
    // As a VST 2 host does it: off and on again, which silences the delay line (no allocation).
    effect->deactivate();
    effect->activate();
}

void ChorusClapPlugin::applyEvent(const clap::EventHeader& event) {
    const clap::EventParamValue* change = asValueEvent(event);
    if (change && change->paramId < static_cast<clap::Id>(kNumParameters))
        effect->setHostValue(static_cast<std::int32_t>(change->paramId), change->value);
}

clap::ProcessStatus ChorusClapPlugin::process(const clap::Process& p) {
    if (p.audioInputsCount < 1 || p.audioOutputsCount < 1 || !p.audioInputs || !p.audioOutputs)
        return clap::kProcessError;
    const clap::AudioBuffer& in = p.audioInputs[0];
    const clap::AudioBuffer& out = p.audioOutputs[0];
    if (in.channelCount < 2 || out.channelCount < 2 || !in.data32 || !out.data32) return clap::kProcessError;

    const clap::InputEvents* events = p.inEvents;
    const std::uint32_t count = events ? events->size(events) : 0;
    const auto eventAt = [events](std::uint32_t i) -> const clap::EventHeader* { return events->get(events, i); };
    runInPieces(
        p.framesCount, count,
        [&](std::uint32_t i) {
            const clap::EventHeader* event = eventAt(i);
            return event ? event->time : 0u;
        },
        [&](std::uint32_t i) {
            if (const clap::EventHeader* event = eventAt(i)) applyEvent(*event);
        },
        [&](std::uint32_t start, std::uint32_t length) {
            const float* inputs[2] = {in.data32[0] + start, in.data32[1] + start};
            float* outputs[2] = {out.data32[0] + start, out.data32[1] + start};
            effect->process(inputs, outputs, length);
        });
    // A block of no frames is one to the effect all the same, after its events, as a VST 2 host's
    // processReplacing of 0 frames is.
    if (p.framesCount == 0) effect->process(nullptr, nullptr, 0);
    p.audioOutputs[0].constantMask = 0;
    handEditorEvents(p.outEvents);
    return clap::kProcessContinue;
}

void ChorusClapPlugin::flush(const clap::InputEvents* in, const clap::OutputEvents* out) {
    const std::uint32_t count = in ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const clap::EventHeader* event = in->get(in, i)) applyEvent(*event);
    handEditorEvents(out);
}

void ChorusClapPlugin::handEditorEvents(const clap::OutputEvents* out) {
    editorEvents.drain([out](const EditorEvent& queued) {
        if (!out) return;
        if (queued.type == EditorEventType::kValue) {
            clap::EventParamValue event{};
            event.header = {sizeof event, 0, clap::kCoreEventSpace, clap::kEventParamValue, 0};
            event.paramId = queued.index;
            event.noteId = -1;
            event.portIndex = event.channel = event.key = -1;
            event.value = queued.value;
            out->tryPush(out, &event.header);
        } else {
            const std::uint16_t type = queued.type == EditorEventType::kGestureBegin ? clap::kEventParamGestureBegin
                                                                                      : clap::kEventParamGestureEnd;
            clap::EventParamGesture event{};
            event.header = {sizeof event, 0, clap::kCoreEventSpace, type, 0};
            event.paramId = queued.index;
            out->tryPush(out, &event.header);
        }
    });
}

const void* ChorusClapPlugin::extension(const char* id) const { return clapExtension(id); }

void ChorusClapPlugin::onMainThread() {}

// --- params --------------------------------------------------------------------------------

bool ChorusClapPlugin::paramValue(clap::Id id, double& value) const {
    if (id >= static_cast<clap::Id>(kNumParameters)) return false;
    value = effect->value(static_cast<std::int32_t>(id));
    return true;
}

// --- state ---------------------------------------------------------------------------------

bool ChorusClapPlugin::saveState(const clap::OutputStream& stream) const {
    return writeSavedState(stream, effect->state());
}

bool ChorusClapPlugin::loadState(const clap::InputStream& stream) {
    const std::optional<SavedState> state = readSavedState(stream);
    if (!state) return false;
    // At once, even while the audio runs: the effect takes program and parameter calls from any
    // thread, as from a VST 2 host. A host that loads a session with its transport stopped calls
    // no process for a while, and its editor and parameter list must show the loaded values.
    effect->applyState(*state);
    if (hostParams) hostParams->rescan(host, clap::kParamRescanValues);
    return true;
}

// --- what the editor tells the host ---------------------------------------------------------

void ChorusClapPlugin::queueEditorEvent(const EditorEvent& event) {
    editorEvents.push(event);
    // The next process takes them to the host; a host that is not processing (it need not have
    // said so) hands them over in a flush when asked.
    if (hostParams) hostParams->requestFlush(host);
}

void ChorusClapPlugin::automate(std::int32_t index, float normalised) {
    if (isValidParameter(index))
        queueEditorEvent({EditorEventType::kValue, static_cast<std::uint32_t>(index), normalised});
}

void ChorusClapPlugin::beginEdit(std::int32_t index) {
    if (isValidParameter(index))
        queueEditorEvent({EditorEventType::kGestureBegin, static_cast<std::uint32_t>(index), 0.0});
}

void ChorusClapPlugin::endEdit(std::int32_t index) {
    if (isValidParameter(index))
        queueEditorEvent({EditorEventType::kGestureEnd, static_cast<std::uint32_t>(index), 0.0});
}

bool ChorusClapPlugin::sizeWindow(std::int32_t width, std::int32_t height) {
    return hostGui && hostGui->requestResize &&
           hostGui->requestResize(host, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}
