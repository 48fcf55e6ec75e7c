// The editor as a VST 3 view, embedded in the host's window (its X11 window id on Linux, its HWND
// on Windows) and run by the host through EditorRunLoop. On Linux the host's run loop, reached
// from the plug frame, serves the timer for redraws and the window system's descriptor, both on
// the host's UI thread; no thread of our own. On Windows a timer on the host's window does the
// redraws, delivered by the host's message loop.
#pragma once

#include <atomic>
#include <cstdint>

#include "formats/adapter/editor_run_loop.h"
#include "formats/vst3/vst3_abi.h"

class ChorusVst3;

class ChorusVst3View final : public vst3::IPlugView,
                             public vst3::IPlugViewContentScaleSupport,
                             private EditorRunLoop::Host {
public:
    // With one reference, which the caller owns; null when memory runs out.
    static ChorusVst3View* create(ChorusVst3& owner);

    vst3::tresult PEKT_VST3_API queryInterface(const vst3::TUID iid, void** object) override;
    vst3::uint32 PEKT_VST3_API addRef() override;
    vst3::uint32 PEKT_VST3_API release() override;

    vst3::tresult PEKT_VST3_API isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult PEKT_VST3_API attached(void* parent, vst3::FIDString type) override;
    vst3::tresult PEKT_VST3_API removed() override;
    vst3::tresult PEKT_VST3_API onWheel(float distance) override;
    vst3::tresult PEKT_VST3_API onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
    vst3::tresult PEKT_VST3_API onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
    vst3::tresult PEKT_VST3_API getSize(vst3::ViewRect* size) override;
    vst3::tresult PEKT_VST3_API onSize(vst3::ViewRect* newSize) override;
    vst3::tresult PEKT_VST3_API onFocus(vst3::TBool state) override;
    vst3::tresult PEKT_VST3_API setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult PEKT_VST3_API canResize() override;
    vst3::tresult PEKT_VST3_API checkSizeConstraint(vst3::ViewRect* rect) override;

    vst3::tresult PEKT_VST3_API setContentScaleFactor(float factor) override;

    // The editor asks for another size (its scale changed); true when the host resized it.
    bool requestSize(std::int32_t width, std::int32_t height);
    // The host's timer fired, or the descriptor became readable: the editor redraws and handles
    // its window's events.
    void onTimer();
    void onDescriptor(int fd);

private:
    explicit ChorusVst3View(ChorusVst3& owner);
    ~ChorusVst3View();
    bool openWindow(void* parent);
    void closeWindow();
    bool currentSize(vst3::ViewRect& rect);

    // EditorRunLoop::Host, over the host's run loop (Linux) or a window timer (Windows).
    bool startTimer(std::uint32_t periodMs) override;
    void stopTimer() override;
    bool watchDescriptor(int fd) override;
    void unwatchDescriptor(int fd) override;

    // The run loop's handlers: parts of the view, alive as long as it is (their references are
    // the view's), each passing its call on to the view.
    template <typename Handler>
    struct Part : Handler {
        explicit Part(ChorusVst3View& v) : view(v) {}
        vst3::tresult PEKT_VST3_API queryInterface(const vst3::TUID iid, void** object) override {
            if (!object) return vst3::kInvalidArgument;
            if (!vst3::sameUid(iid, Handler::iid) && !vst3::sameUid(iid, vst3::FUnknown::iid)) {
                *object = nullptr;
                return vst3::kNoInterface;
            }
            *object = static_cast<Handler*>(this);
            view.addRef();
            return vst3::kResultOk;
        }
        vst3::uint32 PEKT_VST3_API addRef() override { return view.addRef(); }
        vst3::uint32 PEKT_VST3_API release() override { return view.release(); }
        ChorusVst3View& view;
    };
    struct TimerPart final : Part<vst3::ITimerHandler> {
        using Part::Part;
        void PEKT_VST3_API onTimer() override { view.onTimer(); }
    };
    struct EventPart final : Part<vst3::IEventHandler> {
        using Part::Part;
        void PEKT_VST3_API onFDIsSet(int fd) override { view.onDescriptor(fd); }
    };

    std::atomic<vst3::uint32> references{1};
    ChorusVst3& owner;
    vst3::IPlugFrame* frame = nullptr;
    TimerPart timer{*this};
    EventPart events{*this};
    vst3::IRunLoop* runLoop = nullptr;
    EditorRunLoop window;
    void* parentWindow = nullptr;
};
