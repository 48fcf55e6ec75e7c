// What a frame tells whoever shows it (the editor): the gestures of its controls, for the host to
// group the automation it records, and the size of the host's window around it.
#pragma once

#include <cstdint>

class CFrameListener {
public:
    virtual ~CFrameListener() = default;
    // A control's drag or click starts and ends (window thread).
    virtual void beginEdit(std::int32_t tag) = 0;
    virtual void endEdit(std::int32_t tag) = 0;
    // The host's window holding the frame is width x height pixels: at the first idle after the
    // window is made, and after each change (window thread).
    virtual void parentSized(std::int32_t width, std::int32_t height) = 0;
};
