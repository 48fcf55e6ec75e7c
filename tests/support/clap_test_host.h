// A small CLAP host for tests, on Linux (dlopen) and Windows (LoadLibrary): loads a .clap file,
// takes its entry and factory, makes instances with a host record whose extensions a test can
// choose, and drives them: activation, blocks with parameter events, the events the instance
// sends back, state streams and the editor's timer and descriptor calls. Records what the
// instance asks of the host. Header only, so the Windows test host builds it too.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "formats/clap/clap_abi.h"

// The loaded library and its entry, initialised once.
class ClapLibrary {
public:
    explicit ClapLibrary(const std::string& path) {
#ifdef _WIN32
        module = LoadLibraryA(path.c_str());
        if (module)
            entry = reinterpret_cast<const clap::PluginEntry*>(GetProcAddress(static_cast<HMODULE>(module), "clap_entry"));
#else
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) entry = static_cast<const clap::PluginEntry*>(dlsym(module, "clap_entry"));
#endif
        if (entry && entry->init(path.c_str()))
            factory = static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
    }
    ~ClapLibrary() {
        if (factory) entry->deinit();
#ifdef _WIN32
        if (module) FreeLibrary(static_cast<HMODULE>(module));
#else
        if (module) dlclose(module);
#endif
    }
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    const clap::PluginEntry* entry = nullptr;
    const clap::PluginFactory* factory = nullptr;

private:
    void* module = nullptr;
};

// Which of its extensions a test host offers.
struct ClapHostOffers {
    bool params = true;
    bool gui = true;
    bool timers = true;
    bool fds = true;
};

// The host side of one instance: its record, the extensions it offers and what it was asked.
class ClapTestHost {
public:
    using Offers = ClapHostOffers;

    explicit ClapTestHost(Offers offered = {}) : offers(offered) {
        record.clapVersion = clap::kVersion;
        record.hostData = this;
        record.name = "PektChorus test host";
        record.vendor = "Brannel Audio";
        record.url = "";
        record.version = "1";
        record.getExtension = [](const clap::Host* h, const char* id) { return self(h).extension(id); };
        record.requestRestart = [](const clap::Host* h) { self(h).note("request_restart"); };
        record.requestProcess = [](const clap::Host* h) { self(h).note("request_process"); };
        record.requestCallback = [](const clap::Host* h) { self(h).note("request_callback"); };
    }

    const clap::Host* host() const { return &record; }

    // Every call the instance made, in order ("request_flush", "register_fd 7 1", ...).
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex);
        return recorded;
    }
    std::size_t count(const std::string& call) const {
        const std::vector<std::string> all = calls();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), call));
    }
    void clearCalls() {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.clear();
    }

    // The registered timers (id -> period) and descriptors (fd -> flags).
    std::map<clap::Id, std::uint32_t> timers;
    std::map<int, std::uint32_t> fds;
    bool resizeAnswer = true;

private:
    static ClapTestHost& self(const clap::Host* h) { return *static_cast<ClapTestHost*>(h->hostData); }

    void note(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.push_back(call);
    }

    const void* extension(const char* id) {
        static const clap::HostParams paramsTable{
            [](const clap::Host* h, std::uint32_t flags) { self(h).note("rescan " + std::to_string(flags)); },
            [](const clap::Host* h, clap::Id, std::uint32_t) { self(h).note("clear"); },
            [](const clap::Host* h) { self(h).note("request_flush"); },
        };
        static const clap::HostGui guiTable{
            [](const clap::Host* h) { self(h).note("resize_hints_changed"); },
            [](const clap::Host* h, std::uint32_t width, std::uint32_t height) {
                self(h).note("request_resize " + std::to_string(width) + "x" + std::to_string(height));
                return self(h).resizeAnswer;
            },
            [](const clap::Host*) { return false; },
            [](const clap::Host*) { return false; },
            [](const clap::Host* h, bool) { self(h).note("closed"); },
        };
        static const clap::HostTimerSupport timerTable{
            [](const clap::Host* h, std::uint32_t period, clap::Id* id) {
                ClapTestHost& host = self(h);
                *id = host.nextTimer++;
                host.timers[*id] = period;
                host.note("register_timer " + std::to_string(period));
                return true;
            },
            [](const clap::Host* h, clap::Id id) {
                self(h).note("unregister_timer");
                return self(h).timers.erase(id) == 1;
            },
        };
        static const clap::HostPosixFdSupport fdTable{
            [](const clap::Host* h, int fd, std::uint32_t flags) {
                self(h).fds[fd] = flags;
                self(h).note("register_fd " + std::to_string(flags));
                return true;
            },
            [](const clap::Host*, int, std::uint32_t) { return false; },
            [](const clap::Host* h, int fd) {
                self(h).note("unregister_fd");
                return self(h).fds.erase(fd) == 1;
            },
        };
        const std::string name = id ? id : "";
        if (name == clap::kExtParams && offers.params) return &paramsTable;
        if (name == clap::kExtGui && offers.gui) return &guiTable;
        if (name == clap::kExtTimerSupport && offers.timers) return &timerTable;
        if (name == clap::kExtPosixFdSupport && offers.fds) return &fdTable;
        return nullptr;
    }

    Offers offers;
    clap::Host record{};
    clap::Id nextTimer = 1;
    mutable std::mutex mutex;
    std::vector<std::string> recorded;
};

// A block's input events, kept sorted by time as a host hands them over.
class ClapEventList {
public:
    void value(std::uint32_t time, clap::Id param, double value) {
        clap::EventParamValue event{};
        event.header = {sizeof event, time, clap::kCoreEventSpace, clap::kEventParamValue, 0};
        event.paramId = param;
        event.noteId = -1;
        event.portIndex = event.channel = event.key = -1;
        event.value = value;
        events.push_back(event);
    }
    // Any other event a host might send (a gesture, a modulation): the instance must skip it.
    void other(std::uint32_t time, std::uint16_t type, clap::Id param) {
        clap::EventParamValue event{};
        event.header = {sizeof event, time, clap::kCoreEventSpace, type, 0};
        event.paramId = param;
        event.value = 1.0;
        events.push_back(event);
    }
    const clap::InputEvents* list() {
        table.ctx = this;
        table.size = [](const clap::InputEvents* l) {
            return static_cast<std::uint32_t>(static_cast<ClapEventList*>(l->ctx)->events.size());
        };
        table.get = [](const clap::InputEvents* l, std::uint32_t i) -> const clap::EventHeader* {
            auto& all = static_cast<ClapEventList*>(l->ctx)->events;
            return i < all.size() ? &all[i].header : nullptr;
        };
        return &table;
    }
    std::vector<clap::EventParamValue> events;

private:
    clap::InputEvents table{};
};

// The events an instance sends back, in the order it sent them.
struct ClapSentEvent {
    std::uint16_t type;
    clap::Id param;
    double value;  // value events only
};
class ClapEventSink {
public:
    const clap::OutputEvents* list() {
        table.ctx = this;
        table.tryPush = [](const clap::OutputEvents* l, const clap::EventHeader* event) {
            auto& sink = *static_cast<ClapEventSink*>(l->ctx);
            if (event->type == clap::kEventParamValue && event->size >= sizeof(clap::EventParamValue)) {
                const auto* value = reinterpret_cast<const clap::EventParamValue*>(event);
                sink.sent.push_back({event->type, value->paramId, value->value});
            } else if (event->size >= sizeof(clap::EventParamGesture)) {
                const auto* gesture = reinterpret_cast<const clap::EventParamGesture*>(event);
                sink.sent.push_back({event->type, gesture->paramId, 0.0});
            }
            return true;
        };
        return &table;
    }
    std::vector<ClapSentEvent> sent;

private:
    clap::OutputEvents table{};
};

// One instance made through the factory and initialised; destroyed with the object.
class ClapInstance {
public:
    ClapInstance(const ClapLibrary& library, ClapTestHost& owner) : testHost(owner) {
        if (!library.factory) return;
        const clap::PluginDescriptor* descriptor = library.factory->getPluginDescriptor(library.factory, 0);
        if (!descriptor) return;
        plugin = library.factory->createPlugin(library.factory, owner.host(), descriptor->id);
        if (plugin && !plugin->init(plugin)) {
            plugin->destroy(plugin);
            plugin = nullptr;
        }
    }
    ~ClapInstance() {
        if (!plugin) return;
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    explicit operator bool() const { return plugin != nullptr; }
    const clap::Plugin* get() const { return plugin; }

    template <typename T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(plugin->getExtension(plugin, id));
    }
    const clap::PluginParams* params() const { return extension<clap::PluginParams>(clap::kExtParams); }
    const clap::PluginGui* gui() const { return extension<clap::PluginGui>(clap::kExtGui); }

    bool activate(double sampleRate, std::uint32_t maxFrames = 4096) {
        active = plugin->activate(plugin, sampleRate, 1, maxFrames);
        if (active) plugin->startProcessing(plugin);
        return active;
    }
    void deactivate() {
        if (!active) return;
        plugin->stopProcessing(plugin);
        plugin->deactivate(plugin);
        active = false;
    }

    // The parameter id of a name, as a host finds it; invalid when there is none.
    clap::Id paramId(const std::string& name) const {
        const clap::PluginParams* p = params();
        for (std::uint32_t i = 0; p && i < p->count(plugin); ++i) {
            clap::ParamInfo info{};
            if (p->getInfo(plugin, i, &info) && name == info.name) return info.id;
        }
        return clap::kInvalidId;
    }
    double value(const std::string& name) const {
        double v = -1.0;
        params()->getValue(plugin, paramId(name), &v);
        return v;
    }
    std::string text(const std::string& name, double value) const {
        char buffer[256] = "";
        params()->valueToText(plugin, paramId(name), value, buffer, sizeof buffer);
        return buffer;
    }

    // One block: `inputs`/`outputs` are left and right; outputs may be the inputs (in place).
    clap::ProcessStatus process(float* const* inputs, float* const* outputs, std::uint32_t frames,
                                ClapEventList* events = nullptr, ClapEventSink* sink = nullptr) {
        ClapEventList none;
        ClapEventSink dropped;
        clap::AudioBuffer in{const_cast<float**>(inputs), nullptr, 2, 0, 0};
        clap::AudioBuffer out{const_cast<float**>(outputs), nullptr, 2, 0, 0};
        clap::Process process{};
        process.steadyTime = steadyTime;
        process.framesCount = frames;
        process.audioInputs = &in;
        process.audioOutputs = &out;
        process.audioInputsCount = 1;
        process.audioOutputsCount = 1;
        process.inEvents = (events ? events : &none)->list();
        process.outEvents = (sink ? sink : &dropped)->list();
        steadyTime += frames;
        return plugin->process(plugin, &process);
    }

    void flush(ClapEventList* events, ClapEventSink* sink) {
        ClapEventList none;
        params()->flush(plugin, (events ? events : &none)->list(), sink ? sink->list() : nullptr);
    }

    std::vector<std::uint8_t> save() const {
        std::vector<std::uint8_t> bytes;
        clap::OutputStream stream{&bytes, [](const clap::OutputStream* s, const void* data, std::uint64_t size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(s->ctx);
            out->insert(out->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
            return static_cast<std::int64_t>(size);
        }};
        const auto* state = extension<clap::PluginState>(clap::kExtState);
        if (!state || !state->save(plugin, &stream)) bytes.clear();
        return bytes;
    }
    // Hands the bytes over in pieces of at most `piece` bytes; with `failAt` at 0 or more the
    // stream reports an error once that many bytes were read.
    bool load(const std::vector<std::uint8_t>& bytes, std::size_t piece = 4096, long failAt = -1) {
        struct Source {
            const std::vector<std::uint8_t>* bytes;
            std::size_t at;
            std::size_t piece;
            long failAt;
        } source{&bytes, 0, piece, failAt};
        clap::InputStream stream{&source, [](const clap::InputStream* s, void* data, std::uint64_t size) -> std::int64_t {
            auto& src = *static_cast<Source*>(s->ctx);
            if (src.failAt >= 0 && static_cast<long>(src.at) >= src.failAt) return -1;
            const std::size_t n = std::min({static_cast<std::size_t>(size), src.piece, src.bytes->size() - src.at});
            if (n > 0) std::memcpy(data, src.bytes->data() + src.at, n);
            src.at += n;
            return static_cast<std::int64_t>(n);
        }};
        return extension<clap::PluginState>(clap::kExtState)->load(plugin, &stream);
    }

    ClapTestHost& host() { return testHost; }

private:
    ClapTestHost& testHost;
    const clap::Plugin* plugin = nullptr;
    bool active = false;
    std::int64_t steadyTime = 0;
};
