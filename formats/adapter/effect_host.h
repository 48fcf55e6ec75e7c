// What the effect and its editor tell their host, as a format passes it on: a value set from the
// editor, the begin and end of an edit gesture, and a request for another window size. A format
// implements this interface and nothing else of the VST 2 host side.
#pragma once

#include <cstdint>

class EffectHost {
public:
    virtual ~EffectHost() = default;
    // The editor set this parameter (normalised 0..1); the effect already has it.
    virtual void automate(std::int32_t index, float normalised) = 0;
    virtual void beginEdit(std::int32_t index) = 0;
    virtual void endEdit(std::int32_t index) = 0;
    // The editor's window wants this size in pixels; true when the host resized it.
    virtual bool sizeWindow(std::int32_t width, std::int32_t height) = 0;
};
