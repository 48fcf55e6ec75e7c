// Runs a whole input file through a switched-on plug-in, as a host's audio thread does, and
// writes what comes out. The files are read and written in large pieces; the plug-in is called
// with blocks of the size asked for, every one full but the last.
#pragma once

#include <sndfile.h>

#include <functional>
#include <string>

class LoadedPlugin;
class OutputSoundFile;
class SoundFile;

// Called after every piece with the frames done so far.
using RenderProgress = std::function<void(sf_count_t framesDone)>;

struct RenderSettings {
    int blockSize = 512;
    sf_count_t tailFrames = 0;  // silence fed in after the input's end
    float clipLimit = 0.0f;     // the largest sample stored unclipped; 0: nothing clips
    sf_count_t frameLimit = 0;  // the most frames the output's type can describe; 0: no limit
    std::string frameLimitText; // why, for the message when a render passes it
};

struct RenderResult {
    sf_count_t framesRead = 0;
    sf_count_t framesWritten = 0;
    long long clippedSamples = 0;
    long long notNumbers = 0;  // NaN samples, written as 0 where samples are integers
};

// The input's channels: one feeds every plug-in input, otherwise there must be one per input.
// Throws ToolError when the plug-in's pins and the file do not fit together.
void checkChannels(const LoadedPlugin& plugin, const SoundFile& input);

// Frames read and written per piece: a whole number of blocks, near 16k frames.
sf_count_t framesPerPiece(int blockSize);

// Writes one output frame (of the plug-in's output count) per input frame, then the tail.
// Throws ToolError on a read or write failure.
RenderResult renderAudio(LoadedPlugin& plugin, const SoundFile& input, OutputSoundFile& output,
                         const RenderSettings& settings,
                         const RenderProgress& progress);
