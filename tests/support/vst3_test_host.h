// A small VST 3 host for tests, on Linux (dlopen) and Windows (LoadLibrary): loads a .vst3
// bundle's module, takes its factory, makes the component and finds its controller, and drives
// them: setup, activation, blocks with parameter queues, state streams, the view with a plug
// frame and (Linux) a run loop of its own. Records what the instance asks of the host. Header
// only, so the Windows test host builds it too.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <poll.h>
#endif

#include "formats/vst3/vst3_abi.h"

namespace vst3_test {

using namespace vst3;

// The bundle's module for this platform: Contents/<architecture folder>/<name>.
inline std::string moduleInBundle(const std::string& bundle, const std::string& archFolder) {
    const std::size_t slash = bundle.find_last_of("/\\");
    std::string name = bundle.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.size() - std::strlen(".vst3"));
#ifdef _WIN32
    return bundle + "\\Contents\\" + archFolder + "\\" + name + ".vst3";
#else
    return bundle + "/Contents/" + archFolder + "/" + name + ".so";
#endif
}

inline std::string narrow(const char16* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}
inline std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Objects the host makes for the plug-in live on the stack or in the test; their references are
// not counted (they outlive every use the plug-in makes of them).
template <typename... Interfaces>
class HostObject : public Interfaces... {
public:
    tresult PEKT_VST3_API queryInterface(const TUID iid, void** object) override {
        if (!object) return kInvalidArgument;
        *object = nullptr;
        (tryAnswer<Interfaces>(iid, object) || ...);
        if (!*object && sameUid(iid, FUnknown::iid)) *object = static_cast<FUnknown*>(static_cast<First*>(this));
        if (!*object) return kNoInterface;
        ++queried;
        return kResultOk;
    }
    uint32 PEKT_VST3_API addRef() override { return ++references; }
    uint32 PEKT_VST3_API release() override { return --references; }
    int references = 1;
    int queried = 0;

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    template <typename I>
    bool tryAnswer(const TUID iid, void** object) {
        if (!sameUid(iid, I::iid)) return false;
        *object = static_cast<I*>(this);
        return true;
    }
};

// --- the module and its factory ----------------------------------------------------------------

class Module {
public:
    explicit Module(const std::string& path) {
#ifdef _WIN32
        handle = LoadLibraryA(path.c_str());
        if (!handle) return;
        auto* init = symbol<bool (*)()>("InitDll");
        exit = symbol<bool (*)()>("ExitDll");
        auto* get = symbol<IPluginFactory* (PEKT_VST3_API*)()>("GetPluginFactory");
        entered = init && init();
#else
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        auto* entry = symbol<bool (*)(void*)>("ModuleEntry");
        exit = symbol<bool (*)()>("ModuleExit");
        auto* get = symbol<IPluginFactory* (*)()>("GetPluginFactory");
        entered = entry && entry(handle);
#endif
        if (entered && get) factory = get();
    }
    ~Module() {
        if (factory) factory->release();
        if (entered && exit) exit();
#ifdef _WIN32
        if (handle) FreeLibrary(static_cast<HMODULE>(handle));
#else
        if (handle) dlclose(handle);
#endif
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    template <typename I>
    I* factoryAs() const {
        void* object = nullptr;
        if (!factory || factory->queryInterface(uidChars(I::iid), &object) != kResultOk) return nullptr;
        static_cast<FUnknown*>(object)->release();  // the factory outlives the test's use
        return static_cast<I*>(object);
    }

    IPluginFactory* factory = nullptr;

private:
    template <typename Function>
    Function symbol(const char* name) const {
#ifdef _WIN32
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)));
#else
        return reinterpret_cast<Function>(dlsym(handle, name));
#endif
    }

    void* handle = nullptr;
    bool entered = false;
    bool (*exit)() = nullptr;
};

// --- what a host hands the plug-in ------------------------------------------------------------

class ParamValueQueue final : public HostObject<IParamValueQueue> {
public:
    explicit ParamValueQueue(ParamID parameter) : id(parameter) {}
    ParamID PEKT_VST3_API getParameterId() override { return id; }
    int32 PEKT_VST3_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PEKT_VST3_API getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (index < 0 || index >= getPointCount()) return kInvalidArgument;
        offset = points[static_cast<std::size_t>(index)].first;
        value = points[static_cast<std::size_t>(index)].second;
        return kResultOk;
    }
    tresult PEKT_VST3_API addPoint(int32 offset, ParamValue value, int32& index) override {
        index = getPointCount();
        points.emplace_back(offset, value);
        return kResultOk;
    }
    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

// One block's changes: a queue per parameter, points in time order as hosts send them.
class ParameterChanges final : public HostObject<IParameterChanges> {
public:
    void add(ParamID id, int32 offset, ParamValue value) {
        int32 index = 0;
        addParameterData(id, index)->addPoint(offset, value, index);
    }
    int32 PEKT_VST3_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PEKT_VST3_API getParameterData(int32 index) override {
        return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)].get() : nullptr;
    }
    IParamValueQueue* PEKT_VST3_API addParameterData(const ParamID& id, int32& index) override {
        for (std::size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id) {
                index = static_cast<int32>(i);
                return queues[i].get();
            }
        index = getParameterCount();
        queues.push_back(std::make_unique<ParamValueQueue>(id));
        return queues.back().get();
    }
    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

// A stream over bytes in memory: reads hand over at most `piece` bytes; with `failAt` at 0 or more
// a read or write fails once that many bytes went through.
class MemoryStream final : public HostObject<IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> content) : bytes(std::move(content)) {}
    tresult PEKT_VST3_API read(void* buffer, int32 count, int32* done) override {
        if (done) *done = 0;
        if (failAt >= 0 && static_cast<long>(at) >= failAt) return kInternalError;
        if (count < 0) return kInvalidArgument;
        const std::size_t n = std::min({static_cast<std::size_t>(count), piece, bytes.size() - std::min(at, bytes.size())});
        if (n > 0) std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        if (done) *done = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PEKT_VST3_API write(void* buffer, int32 count, int32* done) override {
        if (done) *done = 0;
        if (failAt >= 0 && static_cast<long>(at) >= failAt) return kInternalError;
        if (count < 0) return kInvalidArgument;
        const std::size_t n = std::min(static_cast<std::size_t>(count), piece);
        if (bytes.size() < at + n) bytes.resize(at + n);
        std::memcpy(bytes.data() + at, buffer, n);
        at += n;
        if (done) *done = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PEKT_VST3_API seek(int64 position, int32 mode, int64* result) override {
        const int64 base = mode == kSeekSet ? 0 : mode == kSeekCur ? static_cast<int64>(at) : static_cast<int64>(bytes.size());
        if (base + position < 0) return kInvalidArgument;
        at = static_cast<std::size_t>(base + position);
        if (result) *result = static_cast<int64>(at);
        return kResultOk;
    }
    tresult PEKT_VST3_API tell(int64* position) override {
        if (!position) return kInvalidArgument;
        *position = static_cast<int64>(at);
        return kResultOk;
    }
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    std::size_t piece = 1u << 20;
    long failAt = -1;
};

struct Edit {
    char kind;  // 'b' begin, 'p' perform, 'e' end
    ParamID id;
    ParamValue value;
    bool operator==(const Edit& other) const { return kind == other.kind && id == other.id && value == other.value; }
};

class ComponentHandler final : public HostObject<IComponentHandler> {
public:
    tresult PEKT_VST3_API beginEdit(ParamID id) override { return note({'b', id, 0.0}); }
    tresult PEKT_VST3_API performEdit(ParamID id, ParamValue value) override { return note({'p', id, value}); }
    tresult PEKT_VST3_API endEdit(ParamID id) override { return note({'e', id, 0.0}); }
    tresult PEKT_VST3_API restartComponent(int32 flags) override {
        restarts.push_back(flags);
        return kResultOk;
    }
    std::vector<Edit> edits;
    std::vector<int32> restarts;

private:
    tresult note(const Edit& edit) {
        edits.push_back(edit);
        return kResultOk;
    }
};

#ifndef _WIN32
// The host's run loop, its own: timers and descriptor handlers served from run(), each on time.
// A handler may unregister itself or another from inside its call: the lists are walked by
// index over a copy, and a handler removed meanwhile is not called again.
class RunLoop final : public HostObject<IRunLoop> {
public:
    tresult PEKT_VST3_API registerEventHandler(IEventHandler* handler, int fd) override {
        if (!handler || fd < 0) return kInvalidArgument;
        handler->addRef();
        handlers.push_back({handler, fd});
        return kResultOk;
    }
    tresult PEKT_VST3_API unregisterEventHandler(IEventHandler* handler) override {
        return erase(handlers, handler, [](auto& entry) { entry.handler->release(); });
    }
    tresult PEKT_VST3_API registerTimer(ITimerHandler* handler, uint64 milliseconds) override {
        if (!handler || milliseconds == 0) return kInvalidArgument;
        handler->addRef();
        timers.push_back({handler, std::chrono::milliseconds(milliseconds), std::chrono::steady_clock::now()});
        return kResultOk;
    }
    tresult PEKT_VST3_API unregisterTimer(ITimerHandler* handler) override {
        return erase(timers, handler, [](auto& entry) { entry.handler->release(); });
    }

    // Serves descriptors and timers until `done` holds (checked after each round) or the time is up.
    bool run(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto fdsNow = handlers;
            for (const auto& entry : fdsNow) {
                pollfd watched{entry.fd, POLLIN, 0};
                if (poll(&watched, 1, 2) > 0 && registered(handlers, entry.handler)) {
                    ++fdCalls;
                    entry.handler->onFDIsSet(entry.fd);
                }
            }
            const auto timersNow = timers;
            const auto now = std::chrono::steady_clock::now();
            for (const auto& entry : timersNow) {
                if (now - entry.last < entry.period || !registered(timers, entry.handler)) continue;
                for (auto& live : timers)
                    if (live.handler == entry.handler) live.last = now;
                ++timerCalls;
                entry.handler->onTimer();
            }
            if (done && done()) return true;
            if (fdsNow.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    struct FdEntry {
        IEventHandler* handler;
        int fd;
    };
    struct TimerEntry {
        ITimerHandler* handler;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point last;
    };
    std::vector<FdEntry> handlers;
    std::vector<TimerEntry> timers;
    int fdCalls = 0;
    int timerCalls = 0;

private:
    template <typename List, typename Handler>
    static bool registered(const List& list, Handler* handler) {
        return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.handler == handler; });
    }
    template <typename List, typename Handler, typename Release>
    static tresult erase(List& list, Handler* handler, Release release) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->handler == handler) {
                auto entry = *it;
                list.erase(it);
                release(entry);
                return kResultOk;
            }
        return kInvalidArgument;
    }
};
#endif

// The host's frame around a view: resize requests are recorded and granted; on Linux it offers
// the run loop.
#ifdef _WIN32
class PlugFrame final : public HostObject<IPlugFrame> {
#else
class PlugFrame final : public HostObject<IPlugFrame, IRunLoop> {
#endif
public:
    tresult PEKT_VST3_API resizeView(IPlugView* view, ViewRect* rect) override {
        if (!view || !rect) return kInvalidArgument;
        resizes.push_back(*rect);
        if (!grantResize) return kResultFalse;
        return view->onSize(rect);
    }
#ifndef _WIN32
    // The run loop is a part of the frame, as hosts offer it.
    tresult PEKT_VST3_API registerEventHandler(IEventHandler* h, int fd) override {
        return loop.registerEventHandler(h, fd);
    }
    tresult PEKT_VST3_API unregisterEventHandler(IEventHandler* h) override { return loop.unregisterEventHandler(h); }
    tresult PEKT_VST3_API registerTimer(ITimerHandler* h, uint64 ms) override { return loop.registerTimer(h, ms); }
    tresult PEKT_VST3_API unregisterTimer(ITimerHandler* h) override { return loop.unregisterTimer(h); }
    RunLoop loop;
#endif
    std::vector<ViewRect> resizes;
    bool grantResize = true;
};

// --- one instance ------------------------------------------------------------------------------

class Instance {
public:
    Instance(const Module& module, const Uid& classId) {
        if (!module.factory) return;
        void* object = nullptr;
        if (module.factory->createInstance(uidChars(classId), uidChars(IComponent::iid), &object) != kResultOk)
            return;
        component = static_cast<IComponent*>(object);
        if (component->initialize(&hostContext) != kResultOk) {
            component->release();
            component = nullptr;
            return;
        }
        processor = as<IAudioProcessor>();
        controller = as<IEditController>();
        if (controller) controller->setComponentHandler(&handler);
    }
    ~Instance() {
        if (!component) return;
        if (processing) processor->setProcessing(0);
        if (active) component->setActive(0);
        if (controller) {
            controller->setComponentHandler(nullptr);
            controller->release();
        }
        if (processor) processor->release();
        component->terminate();
        component->release();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    explicit operator bool() const { return component && processor && controller; }

    // An interface of the component, with its own reference (released by the caller).
    template <typename I>
    I* as() const {
        void* object = nullptr;
        if (!component || component->queryInterface(uidChars(I::iid), &object) != kResultOk) return nullptr;
        return static_cast<I*>(object);
    }

    tresult setup(double sampleRate, int32 maxBlock = 4096, int32 sampleSize = kSample32) {
        ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
        return processor->setupProcessing(setup);
    }
    bool start(double sampleRate, int32 maxBlock = 4096) {
        if (setup(sampleRate, maxBlock) != kResultOk) return false;
        active = component->setActive(1) == kResultOk;
        processing = active && processor->setProcessing(1) == kResultOk;
        return processing;
    }
    void stop() {
        if (processing) processor->setProcessing(0);
        if (active) component->setActive(0);
        processing = active = false;
    }

    // One block: left and right each way; outputs may be the inputs (in place).
    tresult process(float* const* inputs, float* const* outputs, int32 frames, ParameterChanges* changes = nullptr,
                    std::uint64_t* silence = nullptr) {
        AudioBusBuffers in{};
        in.numChannels = 2;
        in.channelBuffers32 = const_cast<float**>(inputs);
        AudioBusBuffers out{};
        out.numChannels = 2;
        out.channelBuffers32 = const_cast<float**>(outputs);
        out.silenceFlags = ~std::uint64_t{0};
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = changes;
        const tresult result = processor->process(data);
        if (silence) *silence = out.silenceFlags;
        return result;
    }
    tresult process(ProcessData& data) { return processor->process(data); }

    // The id of the parameter a host shows with this name; ~0 when there is none.
    ParamID id(const std::string& name) const {
        for (int32 i = 0; i < controller->getParameterCount(); ++i) {
            vst3::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == kResultOk && narrow(info.title) == name) return info.id;
        }
        return ~ParamID{0};
    }
    double value(const std::string& name) const { return controller->getParamNormalized(id(name)); }
    std::string text(const std::string& name, double value) const {
        String128 text{};
        if (controller->getParamStringByValue(id(name), value, text) != kResultOk) return "(refused)";
        return narrow(text);
    }

    std::vector<std::uint8_t> save() const {
        MemoryStream stream;
        if (component->getState(&stream) != kResultOk) return {};
        return stream.bytes;
    }
    tresult load(const std::vector<std::uint8_t>& bytes, std::size_t piece = 1u << 20, long failAt = -1) {
        MemoryStream stream(bytes);
        stream.piece = piece;
        stream.failAt = failAt;
        return component->setState(&stream);
    }

    HostObject<FUnknown> hostContext;
    ComponentHandler handler;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    bool active = false;
    bool processing = false;
};

}  // namespace vst3_test
