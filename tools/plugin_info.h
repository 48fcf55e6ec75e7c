// What a host sees of a loaded plug-in, printed for people: identity, pins, every parameter
// with its current value and texts, and the program names.
#pragma once

#include <cstdio>

class LoadedPlugin;

void printPluginInfo(std::FILE* stream, LoadedPlugin& plugin);
