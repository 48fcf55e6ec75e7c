// pektchorus-render: renders audio files through the plug-in, loaded as a host loads it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/identity.h"
#include "core/sample_rate_range.h"
#include "tools/audio_file.h"
#include "tools/editor_snapshot.h"
#include "tools/file_identity.h"
#include "tools/loaded_plugin.h"
#include "tools/output_format.h"
#include "tools/parameter_settings.h"
#include "tools/plugin_info.h"
#include "tools/plugin_search.h"
#include "tools/progress_bar.h"
#include "tools/render_audio.h"
#include "tools/render_options.h"
#include "tools/stop_signals.h"
#include "tools/tool_error.h"

namespace {

void warn(const RenderOptions& options, const std::string& message) {
    if (options.quiet) return;
    DiagnosticsBeingWritten quietPipe;
    std::fprintf(stderr, "pektchorus-render: warning: %s\n", message.c_str());
    std::fflush(stderr);
}

// What --help, --version and --info print counts as written only once it is out of the
// buffer: a full device or a closed standard output is an error like any other file's.
void finishStandardOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw ToolError(std::string("cannot write standard output: ") + std::strerror(errno));
    }
}

// A standard stream the caller closed is given a file that refuses its direction, so no file
// this program opens takes its number, and a write to it fails as it would have.
void reserveClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int reserved = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (reserved >= 0 && reserved != fd) {
            dup2(reserved, fd);
            close(reserved);
        }
    }
}

// The plug-in keeps its previous rate for one outside its range, and would render with the
// wrong timing: such a file is refused.
void checkSampleRate(const SoundFile& input) {
    const int rate = input.info().samplerate;
    if (!isAcceptedSampleRate(rate)) {
        throw ToolError("cannot render " + input.label() + ": its sample rate " +
                        std::to_string(rate) + " Hz is outside the range the plug-in takes, " +
                        std::to_string(static_cast<long>(kLowestSampleRate)) + " to " +
                        std::to_string(static_cast<long>(kHighestSampleRate)) + " Hz");
    }
}

int run(const std::vector<std::string>& arguments) {
    const RenderOptions options = parseRenderArguments(arguments);
    if (options.help) {
        std::fputs(renderUsageText(), stdout);
        finishStandardOutput();
        return 0;
    }
    if (options.version) {
        std::printf("pektchorus-render %s\n", kVersionText);
        finishStandardOutput();
        return 0;
    }
    catchStopSignals();

    // A missing input, or an output naming it, is reported before the plug-in is loaded.
    std::optional<SoundFile> input;
    if (options.renders()) {
        input.emplace(SoundFile::openForReading(options.input));
        checkSampleRate(*input);
    }
    refuseSharedFiles(options.input, options.output, options.editorPng);

    auto plugin = LoadedPlugin::load(findPlugin(options.pluginPath, currentPluginSearchPlaces()));
    const float sampleRate = input ? static_cast<float>(input->info().samplerate) : 44100.0f;
    plugin->prepare(sampleRate, options.blockSize);
    applyProgramAndSettings(*plugin, options);

    if (options.info) {
        printPluginInfo(stdout, *plugin);
        finishStandardOutput();
    }
    if (!options.editorPng.empty()) writeEditorPng(*plugin, options.editorPng, options.uiScale);
    if (!input) return 0;

    const SF_INFO& inputInfo = input->info();
    checkChannels(*plugin, *input);
    const int outputChannels = plugin->effect()->numOutputs;
    const int outputFormat =
        chooseOutputFormat(inputInfo.format, outputChannels, inputInfo.samplerate, options.output,
                           {options.type, options.bits, options.encoding});
    const sf_count_t expected = input->announcedFrames();
    const sf_count_t tailFrames = std::llround(options.tailSeconds * inputInfo.samplerate);
    // The whole length where the input's header states it; else only the end will tell.
    const LengthPlan plan =
        planForLength(outputFormat, outputChannels, expected == 0 ? 0 : expected + tailFrames);
    OutputSoundFile output(options.output, plan, outputChannels, inputInfo.samplerate);

    RenderSettings settings;
    settings.blockSize = options.blockSize;
    settings.tailFrames = tailFrames;
    settings.clipLimit = clipLimitOfFormat(outputFormat);
    settings.frameLimit = plan.frameLimit;
    if (plan.frameLimit > 0) settings.frameLimitText = lengthLimitText(outputFormat, outputChannels);
    ProgressBar progress(stderr, options.quiet || expected == 0 ? 0 : expected + settings.tailFrames,
                         inputInfo.samplerate);
    plugin->switchOn();
    const RenderResult result = renderAudio(*plugin, *input, output, settings,
                                            [&](sf_count_t done) {
                                                DiagnosticsBeingWritten quietPipe;
                                                progress.update(done);
                                            });
    plugin->switchOff();
    {
        DiagnosticsBeingWritten quietPipe;
        progress.finish();
    }
    output.commit();

    if (expected != 0 && result.framesRead < expected && !input->lengthEstimated()) {
        warn(options, input->label() + " ended after " + std::to_string(result.framesRead) +
                          " of the " + std::to_string(expected) + " frames its header announces");
    }
    if (result.notNumbers > 0) {
        warn(options, output.label() + ": " + std::to_string(result.notNumbers) +
                          " samples were not numbers (NaN) and were written as 0");
    }
    if (result.clippedSamples > 0) {
        warn(options, output.label() + ": clipped " + std::to_string(result.clippedSamples) +
                          " samples");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    reserveClosedStandardStreams();
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ToolError& error) {
        DiagnosticsBeingWritten quietPipe;
        std::fprintf(stderr, "pektchorus-render: %s\n", error.what());
        return error.exitCode();
    } catch (const std::exception& error) {
        DiagnosticsBeingWritten quietPipe;
        std::fprintf(stderr, "pektchorus-render: %s\n", error.what());
        return kExitFailure;
    }
}
