// One CLAP instance of the chorus: the plug-in record a host holds, the effect it drives through
// the format adapter, and the host's extensions it uses. The extensions' function tables
// (clap_*_extension.cpp) call the members below; each member notes its thread as the interface
// defines it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "formats/adapter/effect_adapter.h"
#include "formats/adapter/effect_host.h"
#include "formats/adapter/editor_run_loop.h"
#include "formats/clap/clap_abi.h"
#include "formats/adapter/editor_event_queue.h"
#include "formats/adapter/saved_state.h"

class ChorusClapPlugin final : private EffectHost, private EditorRunLoop::Host {
public:
    static const clap::PluginDescriptor& descriptor();
    // The record to hand the host, or null when memory runs out. [thread-safe]
    static const clap::Plugin* create(const clap::Host* host);
    static ChorusClapPlugin& of(const clap::Plugin* plugin) {
        return *static_cast<ChorusClapPlugin*>(plugin->pluginData);
    }

    // --- the plug-in record ([main-thread] unless noted) -------------------------------------
    bool init();
    void destroy();
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();                               // [audio-thread]
    void stopProcessing();                                // [audio-thread]
    void reset();                                         // [audio-thread]
    clap::ProcessStatus process(const clap::Process& p);  // [audio-thread]
    const void* extension(const char* id) const;         // [thread-safe]
    void onMainThread();

    // --- params ----------------------------------------------------------------------------
    bool paramValue(clap::Id id, double& value) const;
    // Applies the value events in `in` and hands the editor's waiting events to `out`. [active ?
    // audio-thread : main-thread]
    void flush(const clap::InputEvents* in, const clap::OutputEvents* out);

    // --- state -----------------------------------------------------------------------------
    bool saveState(const clap::OutputStream& stream) const;
    bool loadState(const clap::InputStream& stream);

    // --- gui -------------------------------------------------------------------------------
    bool guiApiSupported(const char* api, bool floating) const;
    bool createGui(const char* api, bool floating);
    void destroyGui();
    bool setGuiScale(double scale);
    bool guiSize(std::uint32_t& width, std::uint32_t& height) const;
    bool setGuiParent(const clap::Window& window);
    void onTimer(clap::Id timer);
    void onFd(int fd, std::uint32_t flags);

private:
    explicit ChorusClapPlugin(const clap::Host* host);
    template <typename T>
    const T* hostExtension(const char* id) const;
    void applyEvent(const clap::EventHeader& event);
    void handEditorEvents(const clap::OutputEvents* out);

    // EffectHost: the editor's calls, on the main thread.
    void automate(std::int32_t index, float normalised) override;
    void beginEdit(std::int32_t index) override;
    void endEdit(std::int32_t index) override;
    bool sizeWindow(std::int32_t width, std::int32_t height) override;
    void queueEditorEvent(const EditorEvent& event);

    // EditorRunLoop::Host: the host's timer and descriptor support, for the open editor.
    bool startTimer(std::uint32_t periodMs) override;
    void stopTimer() override;
    bool watchDescriptor(int fd) override;
    void unwatchDescriptor(int fd) override;

    clap::Plugin record{};
    const clap::Host* host;
    const clap::HostParams* hostParams = nullptr;
    const clap::HostGui* hostGui = nullptr;
    const clap::HostTimerSupport* hostTimers = nullptr;
    const clap::HostPosixFdSupport* hostFds = nullptr;
    std::unique_ptr<EffectAdapter> effect;
    EditorEventQueue editorEvents;
    bool active = false;

    // The editor: created, then open in the host's window once it has a parent.
    bool guiCreated = false;
    EditorRunLoop editorWindow;
    clap::Id idleTimer = clap::kInvalidId;
};
