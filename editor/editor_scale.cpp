#include "editor/editor_scale.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "host/gui/desktop_scale.h"

namespace {

const layout::Scale& nearestScale(double wanted) {
    // Past the ends the distances to the steps can round to one value (1e30 is as far from 1 as
    // from 2 in a double), which the search below would settle for the first step.
    const layout::Scale& largest = std::end(layout::kScales)[-1];
    if (wanted >= largest.factor) return largest;
    const layout::Scale* best = &layout::kScales[0];
    for (const layout::Scale& scale : layout::kScales)
        if (std::fabs(scale.factor - wanted) < std::fabs(best->factor - wanted)) best = &scale;
    return *best;
}

// Above 0, up to and including +infinity; NaN asks for nothing.
bool asks(double scale) { return scale > 0.0; }

}  // namespace

const layout::Scale& chooseScale(double user, double host, double desktop) {
    for (double wanted : {user, host, desktop})
        if (asks(wanted)) return nearestScale(wanted);
    return layout::kScales[0];
}

double userScale() { return parseScaleText(std::getenv("PEKTCHORUS_UI_SCALE")); }

HostSize inHostUnits(std::int32_t width, std::int32_t height, int pixelsPerUnit) {
    if (pixelsPerUnit < 1) pixelsPerUnit = 1;
    return {(width + pixelsPerUnit - 1) / pixelsPerUnit, (height + pixelsPerUnit - 1) / pixelsPerUnit};
}

HostSize editorSizeInHostUnits(const layout::Scale& scale, int pixelsPerUnit) {
    return inHostUnits(layout::scaled(layout::kWidth, scale.factor), layout::scaled(layout::kHeight, scale.factor),
                       pixelsPerUnit);
}

void HostUnitsCheck::start(std::int32_t width, std::int32_t height, int pixelsPerUnit) {
    stage = Stage::watching;
    windowWidth = width;
    windowHeight = height;
    assumed = pixelsPerUnit < 1 ? 1 : pixelsPerUnit;
    tried = assumed;
}

namespace {

// k when `area` is k times `told` in both directions, else 0.
int wholeFactor(HostSize told, HostSize area) {
    if (told.width <= 0 || told.height <= 0 || area.width % told.width != 0 || area.height % told.height != 0)
        return 0;
    const int factor = area.width / told.width;
    return area.height / told.height == factor ? factor : 0;
}

}  // namespace

HostSize HostUnitsCheck::parentSized(std::int32_t width, std::int32_t height) {
    const HostSize area{width, height};
    switch (stage) {
        case Stage::watching: {
            // The host's own factor, measured: the area it made of the size it was told.
            const int factor = wholeFactor(inHostUnits(windowWidth, windowHeight, assumed), area);
            if (factor == assumed) stage = Stage::settled;  // as assumed: nothing more to check
            if (factor == 0 || factor == assumed) return {};
            tried = factor;
            stage = Stage::asked;
            return inHostUnits(windowWidth, windowHeight, tried);
        }
        case Stage::asked: {
            const HostSize told = inHostUnits(windowWidth, windowHeight, tried);
            if (wholeFactor(told, area) == tried) {
                assumed = tried;  // the host made the window's size of it: these are its units
                stage = Stage::settled;
            } else if (wholeFactor(told, area) == assumed) {
                stage = Stage::settled;  // the host's factor was the assumed one after all
                return inHostUnits(windowWidth, windowHeight, assumed);
            }
            return {};
        }
        case Stage::settled:
            return {};
    }
    return {};
}
