// Runs a whole input file through a switched-on plug-in, block by block, as a host's audio
// thread does, and writes what comes out.
#pragma once

#include <sndfile.h>

#include <functional>

class LoadedPlugin;

// Called after every block with the frames done so far; returning false stops the render.
using RenderProgress = std::function<bool(sf_count_t framesDone)>;

// The input's channels: one feeds every plug-in input, otherwise there must be one per input.
// Throws ToolError when the plug-in's pins and the file do not fit together.
void checkChannels(const LoadedPlugin& plugin, int fileChannels);

// Writes one output frame (of the plug-in's output count) per input frame. Throws ToolError on a
// read or write failure, or when progress asks to stop. Returns the frames rendered.
sf_count_t renderAudio(LoadedPlugin& plugin, SNDFILE* input, int inputChannels, SNDFILE* output,
                       int blockSize, const RenderProgress& progress);
