// The VST 3 interfaces this edition implements or calls, declared from the published facts in
// abi_facts.md (interface ids, method order, result codes, struct layouts); no SDK header is used.
//
// Every interface is a C++ class of pure virtual methods without a virtual destructor, so its
// vtable is the COM one the format defines: FUnknown's three methods first, then each base's,
// then its own, in declaration order. GCC on Linux and MinGW on Windows lay them out so.
#pragma once

#include <cstdint>

#ifdef _WIN32
#define PEKT_VST3_API __stdcall
#pragma pack(push, 8)
#else
#define PEKT_VST3_API
#endif

namespace vst3 {

using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using TBool = std::uint8_t;
using char16 = char16_t;
using tresult = std::int32_t;
using FIDString = const char*;
using TUID = char[16];
using String128 = char16[128];
using ParamID = std::uint32_t;
using ParamValue = double;
using SpeakerArrangement = std::uint64_t;
using MediaType = std::int32_t;
using BusDirection = std::int32_t;

#ifdef _WIN32
// The COM values.
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// A 16-byte id from its four 32-bit words as they are written (0x71103CCF, ...). Windows keeps
// the GUID's memory order (the first word and the two halves of the second little-endian);
// elsewhere all sixteen bytes are big-endian.
struct Uid {
    unsigned char bytes[16];
};
constexpr Uid makeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
    const auto b = [](uint32 word, int shift) { return static_cast<unsigned char>((word >> shift) & 0xFF); };
#ifdef _WIN32
    return {{b(l1, 0), b(l1, 8), b(l1, 16), b(l1, 24), b(l2, 16), b(l2, 24), b(l2, 0), b(l2, 8),
             b(l3, 24), b(l3, 16), b(l3, 8), b(l3, 0), b(l4, 24), b(l4, 16), b(l4, 8), b(l4, 0)}};
#else
    return {{b(l1, 24), b(l1, 16), b(l1, 8), b(l1, 0), b(l2, 24), b(l2, 16), b(l2, 8), b(l2, 0),
             b(l3, 24), b(l3, 16), b(l3, 8), b(l3, 0), b(l4, 24), b(l4, 16), b(l4, 8), b(l4, 0)}};
#endif
}
inline bool sameUid(const char* raw, const Uid& uid) {
    if (!raw) return false;
    for (int i = 0; i < 16; ++i)
        if (static_cast<unsigned char>(raw[i]) != uid.bytes[i]) return false;
    return true;
}
inline const char* uidChars(const Uid& uid) { return reinterpret_cast<const char*>(uid.bytes); }

// --- base ---------------------------------------------------------------------------------

class FUnknown {
public:
    static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    virtual tresult PEKT_VST3_API queryInterface(const TUID iid, void** object) = 0;
    virtual uint32 PEKT_VST3_API addRef() = 0;
    virtual uint32 PEKT_VST3_API release() = 0;

protected:
    ~FUnknown() = default;
};

class IBStream : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    enum SeekMode : int32 { kSeekSet = 0, kSeekCur, kSeekEnd };
    virtual tresult PEKT_VST3_API read(void* buffer, int32 bytes, int32* bytesRead) = 0;
    virtual tresult PEKT_VST3_API write(void* buffer, int32 bytes, int32* bytesWritten) = 0;
    virtual tresult PEKT_VST3_API seek(int64 position, int32 mode, int64* result) = 0;
    virtual tresult PEKT_VST3_API tell(int64* position) = 0;

protected:
    ~IBStream() = default;
};

class IPluginBase : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult PEKT_VST3_API initialize(FUnknown* context) = 0;
    virtual tresult PEKT_VST3_API terminate() = 0;

protected:
    ~IPluginBase() = default;
};

// --- factory --------------------------------------------------------------------------------

struct PFactoryInfo {
    enum : int32 { kNoFlags = 0, kUnicode = 1 << 4 };
    char vendor[64];
    char url[256];
    char email[128];
    int32 flags;
};

inline constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
};

struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
    uint32 classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char category[32];
    char16 name[64];
    uint32 classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult PEKT_VST3_API getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 PEKT_VST3_API countClasses() = 0;
    virtual tresult PEKT_VST3_API getClassInfo(int32 index, PClassInfo* info) = 0;
    virtual tresult PEKT_VST3_API createInstance(FIDString cid, FIDString iid, void** object) = 0;

protected:
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult PEKT_VST3_API getClassInfo2(int32 index, PClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult PEKT_VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult PEKT_VST3_API setHostContext(FUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};

// --- component and processing ------------------------------------------------------------------

inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr int32 kMainBus = 0;
inline constexpr uint32 kDefaultActive = 1;
inline constexpr SpeakerArrangement kSpeakerL = 1;
inline constexpr SpeakerArrangement kSpeakerR = 2;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kOffline = 2;

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    int32 busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

class IComponent : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    virtual tresult PEKT_VST3_API getControllerClassId(TUID classId) = 0;
    virtual tresult PEKT_VST3_API setIoMode(int32 mode) = 0;
    virtual int32 PEKT_VST3_API getBusCount(MediaType type, BusDirection direction) = 0;
    virtual tresult PEKT_VST3_API getBusInfo(MediaType type, BusDirection direction, int32 index, BusInfo& bus) = 0;
    virtual tresult PEKT_VST3_API getRoutingInfo(RoutingInfo& in, RoutingInfo& out) = 0;
    virtual tresult PEKT_VST3_API activateBus(MediaType type, BusDirection direction, int32 index, TBool state) = 0;
    virtual tresult PEKT_VST3_API setActive(TBool state) = 0;
    virtual tresult PEKT_VST3_API setState(IBStream* state) = 0;
    virtual tresult PEKT_VST3_API getState(IBStream* state) = 0;

protected:
    ~IComponent() = default;
};

class IParamValueQueue : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID PEKT_VST3_API getParameterId() = 0;
    virtual int32 PEKT_VST3_API getPointCount() = 0;
    virtual tresult PEKT_VST3_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult PEKT_VST3_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

protected:
    ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32 PEKT_VST3_API getParameterCount() = 0;
    virtual IParamValueQueue* PEKT_VST3_API getParameterData(int32 index) = 0;
    virtual IParamValueQueue* PEKT_VST3_API addParameterData(const ParamID& id, int32& index) = 0;

protected:
    ~IParameterChanges() = default;
};

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    void* inputEvents;      // IEventList, unused by an effect without event buses
    void* outputEvents;     // IEventList
    void* processContext;   // ProcessContext, unused
};

class IAudioProcessor : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    virtual tresult PEKT_VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 inputCount,
                                                     SpeakerArrangement* outputs, int32 outputCount) = 0;
    virtual tresult PEKT_VST3_API getBusArrangement(BusDirection direction, int32 index, SpeakerArrangement& arrangement) = 0;
    virtual tresult PEKT_VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 PEKT_VST3_API getLatencySamples() = 0;
    virtual tresult PEKT_VST3_API setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult PEKT_VST3_API setProcessing(TBool state) = 0;
    virtual tresult PEKT_VST3_API process(ProcessData& data) = 0;
    virtual uint32 PEKT_VST3_API getTailSamples() = 0;

protected:
    ~IAudioProcessor() = default;
};

// Which parts of the process context the processor reads; 0: none.
class IProcessContextRequirements : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
    virtual uint32 PEKT_VST3_API getProcessContextRequirements() = 0;

protected:
    ~IProcessContextRequirements() = default;
};

// --- controller -------------------------------------------------------------------------------

struct ParameterInfo {
    enum : int32 { kCanAutomate = 1 << 0, kIsReadOnly = 1 << 1, kIsList = 1 << 3, kIsBypass = 1 << 16 };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    int32 unitId;
    int32 flags;
};

class IComponentHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult PEKT_VST3_API beginEdit(ParamID id) = 0;
    virtual tresult PEKT_VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult PEKT_VST3_API endEdit(ParamID id) = 0;
    virtual tresult PEKT_VST3_API restartComponent(int32 flags) = 0;

protected:
    ~IComponentHandler() = default;
};

class IPlugView;

class IEditController : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    virtual tresult PEKT_VST3_API setComponentState(IBStream* state) = 0;
    virtual tresult PEKT_VST3_API setState(IBStream* state) = 0;
    virtual tresult PEKT_VST3_API getState(IBStream* state) = 0;
    virtual int32 PEKT_VST3_API getParameterCount() = 0;
    virtual tresult PEKT_VST3_API getParameterInfo(int32 index, ParameterInfo& info) = 0;
    virtual tresult PEKT_VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 text) = 0;
    virtual tresult PEKT_VST3_API getParamValueByString(ParamID id, char16* text, ParamValue& valueNormalized) = 0;
    virtual ParamValue PEKT_VST3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue PEKT_VST3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue PEKT_VST3_API getParamNormalized(ParamID id) = 0;
    virtual tresult PEKT_VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult PEKT_VST3_API setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* PEKT_VST3_API createView(FIDString name) = 0;

protected:
    ~IEditController() = default;
};

inline constexpr const char* kEditorViewName = "editor";
inline constexpr const char* kAudioEffectCategory = "Audio Module Class";

// --- editor -----------------------------------------------------------------------------------

inline constexpr const char* kPlatformTypeHwnd = "HWND";
inline constexpr const char* kPlatformTypeX11 = "X11EmbedWindowID";

struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

class IPlugFrame : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    virtual tresult PEKT_VST3_API resizeView(IPlugView* view, ViewRect* newSize) = 0;

protected:
    ~IPlugFrame() = default;
};

class IPlugView : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult PEKT_VST3_API isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult PEKT_VST3_API attached(void* parent, FIDString type) = 0;
    virtual tresult PEKT_VST3_API removed() = 0;
    virtual tresult PEKT_VST3_API onWheel(float distance) = 0;
    virtual tresult PEKT_VST3_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult PEKT_VST3_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult PEKT_VST3_API getSize(ViewRect* size) = 0;
    virtual tresult PEKT_VST3_API onSize(ViewRect* newSize) = 0;
    virtual tresult PEKT_VST3_API onFocus(TBool state) = 0;
    virtual tresult PEKT_VST3_API setFrame(IPlugFrame* frame) = 0;
    virtual tresult PEKT_VST3_API canResize() = 0;
    virtual tresult PEKT_VST3_API checkSizeConstraint(ViewRect* rect) = 0;

protected:
    ~IPlugView() = default;
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
    virtual tresult PEKT_VST3_API setContentScaleFactor(float factor) = 0;

protected:
    ~IPlugViewContentScaleSupport() = default;
};

// The Linux host's run loop, reached from the plug frame: the view's timers and the window
// system's descriptor are served on the host's UI thread.
class IEventHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    virtual void PEKT_VST3_API onFDIsSet(int fd) = 0;

protected:
    ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void PEKT_VST3_API onTimer() = 0;

protected:
    ~ITimerHandler() = default;
};

class IRunLoop : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult PEKT_VST3_API registerEventHandler(IEventHandler* handler, int fd) = 0;
    virtual tresult PEKT_VST3_API unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult PEKT_VST3_API registerTimer(ITimerHandler* handler, uint64 milliseconds) = 0;
    virtual tresult PEKT_VST3_API unregisterTimer(ITimerHandler* handler) = 0;

protected:
    ~IRunLoop() = default;
};

// The layouts the format fixes (the same on x86-64 Linux and Windows x64).
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(sizeof(PClassInfoW) == 696);
static_assert(sizeof(BusInfo) == 276);
static_assert(sizeof(ParameterInfo) == 792);
static_assert(sizeof(ProcessSetup) == 24);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(sizeof(ProcessData) == 80);
static_assert(sizeof(ViewRect) == 16);

}  // namespace vst3

#ifdef _WIN32
#pragma pack(pop)
#endif
