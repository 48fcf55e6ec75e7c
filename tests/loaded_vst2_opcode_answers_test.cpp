// What a fresh instance answers to every dispatcher opcode of the 2.x interface, through the
// loaded plug-in. Opcodes the plug-in does not handle itself give the answers of the published
// 2.x base classes; several hosts act on them (MusE and Audacity send stored values only to
// parameters that can be automated).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "tests/support/plugin_host.h"

namespace {

// One dispatcher call and its answer. The middle four fields go straight into dispatch as opcode,
// index, value and opt, and expected is compared with the raw return value.
struct Answer {
    // Used only for SCOPED_TRACE, so a failing row is named in the output.
    const char* name;
    // Written as a raw number. The rows run in order from 0 to 79 and skip 1 (effClose) and 14
    // (effEditOpen).
    VstInt32 opcode;
    // Rows use the index to probe edges. Parameter 9, program 16 and input pin 2 are one past the
    // last and answer 0, while 8, 15 and 1 answer 1.
    VstInt32 index;
    // Carries the setter's argument, such as the program number for effSetProgram or the block
    // size for effSetBlockSize.
    VstIntPtr value;
    // Float argument, used only by the sample-rate rows.
    float opt;
    // Expected return value. A handled setter such as effSetProgram also answers 0, so a 0 row
    // does not mean the opcode is ignored.
    VstIntPtr expected;
};

// The four-character code that effIdentify answers, packed by fourCharCode in the same way as the
// plug-in's uniqueID.
constexpr VstIntPtr kNvEf = fourCharCode('N', 'v', 'E', 'f');

// effClose (deletes the instance) and effEditOpen (needs a host window) have tests of their own.
const Answer kAnswers[] = {
    {"effOpen", 0, 0, 0, 0.0f, 0},
    {"effSetProgram", 2, 0, 3, 0.0f, 0},
    {"effGetProgram", 3, 0, 0, 0.0f, 0},
    {"effSetProgramName", 4, 0, 0, 0.0f, 0},
    {"effGetProgramName", 5, 0, 0, 0.0f, 0},
    {"effGetParamLabel", 6, 0, 0, 0.0f, 0},
    {"effGetParamDisplay", 7, 0, 0, 0.0f, 0},
    {"effGetParamName", 8, 0, 0, 0.0f, 0},
    {"effGetVu", 9, 0, 0, 0.0f, 0},
    {"effSetSampleRate", 10, 0, 0, 48000.0f, 0},
    {"effSetBlockSize", 11, 0, 512, 0.0f, 0},
    {"effMainsChanged on", 12, 0, 1, 0.0f, 0},
    {"effEditGetRect", 13, 0, 0, 0.0f, 1},
    {"effEditClose", 15, 0, 0, 0.0f, 0},
    {"effEditDraw", 16, 0, 0, 0.0f, 0},
    {"effEditMouse", 17, 0, 0, 0.0f, 0},
    {"effEditKey", 18, 0, 0, 0.0f, 0},
    {"effEditIdle", 19, 0, 0, 0.0f, 0},
    {"effEditTop", 20, 0, 0, 0.0f, 0},
    {"effEditSleep", 21, 0, 0, 0.0f, 0},
    {"effIdentify", 22, 0, 0, 0.0f, kNvEf},
    {"effGetChunk", 23, 0, 0, 0.0f, 0},
    {"effSetChunk", 24, 0, 0, 0.0f, 0},
    {"effProcessEvents", 25, 0, 0, 0.0f, 0},
    {"effCanBeAutomated Mix", 26, 0, 0, 0.0f, 1},
    {"effCanBeAutomated Depth", 26, 5, 0, 0.0f, 1},
    {"effCanBeAutomated Bypass", 26, 6, 0, 0.0f, 1},
    {"effCanBeAutomated StereoVoices", 26, 8, 0, 0.0f, 1},
    {"effCanBeAutomated index 9", 26, 9, 0, 0.0f, 0},
    {"effCanBeAutomated index -1", 26, -1, 0, 0.0f, 0},
    {"effCanBeAutomated index INT_MAX", 26, INT_MAX, 0, 0.0f, 0},
    {"effString2Parameter", 27, 0, 0, 0.0f, 0},
    {"effGetNumProgramCategories", 28, 0, 0, 0.0f, 1},
    {"effGetProgramNameIndexed 15", 29, 15, 0, 0.0f, 1},
    {"effGetProgramNameIndexed 16", 29, 16, 0, 0.0f, 0},
    {"effCopyProgram", 30, 1, 0, 0.0f, 0},
    {"effConnectInput", 31, 0, 1, 0.0f, 1},
    {"effConnectOutput", 32, 1, 0, 0.0f, 1},
    {"effGetInputProperties 1", 33, 1, 0, 0.0f, 1},
    {"effGetInputProperties 2", 33, 2, 0, 0.0f, 0},
    {"effGetOutputProperties 0", 34, 0, 0, 0.0f, 1},
    {"effGetPlugCategory", 35, 0, 0, 0.0f, 1},
    {"effGetCurrentPosition", 36, 0, 0, 0.0f, 0},
    {"effGetDestinationBuffer", 37, 0, 0, 0.0f, 0},
    {"effOfflineNotify", 38, 0, 0, 0.0f, 0},
    {"effOfflinePrepare", 39, 0, 0, 0.0f, 0},
    {"effOfflineRun", 40, 0, 0, 0.0f, 0},
    {"effProcessVarIo", 41, 0, 0, 0.0f, 0},
    {"effSetSpeakerArrangement", 42, 0, 0, 0.0f, 0},
    {"effSetBlockSizeAndSampleRate", 43, 0, 512, 48000.0f, 0},
    {"effSetBypass", 44, 0, 1, 0.0f, 0},
    {"effGetEffectName", 45, 0, 0, 0.0f, 1},
    {"effGetErrorText", 46, 0, 0, 0.0f, 0},
    {"effGetVendorString", 47, 0, 0, 0.0f, 1},
    {"effGetProductString", 48, 0, 0, 0.0f, 1},
    {"effGetVendorVersion", 49, 0, 0, 0.0f, 1000},
    {"effVendorSpecific", 50, 0, 0, 0.0f, 0},
    {"effCanDo", 51, 0, 0, 0.0f, 0},
    {"effGetTailSize", 52, 0, 0, 0.0f, 0},
    {"effIdle", 53, 0, 0, 0.0f, 0},
    {"effGetIcon", 54, 0, 0, 0.0f, 0},
    {"effSetViewPosition", 55, 0, 0, 0.0f, 0},
    {"effGetParameterProperties", 56, 0, 0, 0.0f, 0},
    {"effKeysRequired", 57, 0, 0, 0.0f, 1},  // inverted: 1 is "needs no keys"
    {"effGetVstVersion", 58, 0, 0, 0.0f, 2300},
    {"effEditKeyDown, window closed", 59, 0, 12, 0.0f, 0},
    {"effEditKeyUp, window closed", 60, 0, 12, 0.0f, 0},
    {"effSetEditKnobMode", 61, 0, 2, 0.0f, 1},
    {"effGetMidiProgramName", 62, 0, 0, 0.0f, 0},
    {"effGetCurrentMidiProgram", 63, 0, 0, 0.0f, 0},
    {"effGetMidiProgramCategory", 64, 0, 0, 0.0f, 0},
    {"effHasMidiProgramsChanged", 65, 0, 0, 0.0f, 0},
    {"effGetMidiKeyName", 66, 0, 0, 0.0f, 0},
    {"effBeginSetProgram", 67, 0, 0, 0.0f, 0},
    {"effEndSetProgram", 68, 0, 0, 0.0f, 0},
    {"effGetSpeakerArrangement", 69, 0, 0, 0.0f, 0},
    {"effShellGetNextPlugin", 70, 0, 0, 0.0f, 0},
    {"effStartProcess", 71, 0, 0, 0.0f, 0},
    {"effStopProcess", 72, 0, 0, 0.0f, 0},
    {"effSetTotalSampleToProcess", 73, 0, 4096, 0.0f, 0},
    {"effSetPanLaw", 74, 0, 0, 0.0f, 0},
    {"effBeginLoadBank", 75, 0, 0, 0.0f, 0},
    {"effBeginLoadProgram", 76, 0, 0, 0.0f, 0},
    {"effSetProcessPrecision (2.4)", 77, 0, 0, 0.0f, 0},
    {"effGetNumMidiInputChannels (2.4)", 78, 0, 0, 0.0f, 0},
    {"effGetNumMidiOutputChannels (2.4)", 79, 0, 0, 0.0f, 0},
};

// Every row gets a fresh instance, so a setter earlier in the table, such as effSetProgram or
// effMainsChanged, cannot change a later row's answer.
TEST(OpcodeAnswers, FreshInstanceAnswersEveryOpcodeAsPublished) {
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.name);
        PluginInstance plugin;
        ASSERT_TRUE(plugin);
        // A zeroed buffer large enough for any record an opcode may fill: an empty text, an empty
        // event list, a pin record.
        alignas(8) char buffer[512];
        // Zeroing makes every read through the pointer deterministic. Text getters start from an
        // empty string, and record readers such as effProcessEvents see zero counts.
        std::memset(buffer, 0, sizeof buffer);
        // The same buffer goes in as the pointer argument for every opcode, even those that ignore
        // it. Any opcode that reads or writes through it therefore stays inside 512 valid bytes.
        EXPECT_EQ(plugin.dispatch(a.opcode, a.index, a.value, buffer, a.opt), a.expected);
    }
}

}  // namespace
