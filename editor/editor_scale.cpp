#include "editor/editor_scale.h"

#include <cmath>
#include <cstdlib>

#include "host/gui/desktop_scale.h"

namespace {

const layout::Scale& nearestScale(double wanted) {
    const layout::Scale* best = &layout::kScales[0];
    for (const layout::Scale& scale : layout::kScales)
        if (std::fabs(scale.factor - wanted) < std::fabs(best->factor - wanted)) best = &scale;
    return *best;
}

bool asks(double scale) { return std::isfinite(scale) && scale > 0.0; }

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

HostSize HostUnitsCheck::parentSized(std::int32_t width, std::int32_t height) {
    // The area the host makes of a size told in units of `perUnit`.
    const auto areaAt = [this](int perUnit) {
        const HostSize told = inHostUnits(windowWidth, windowHeight, perUnit);
        return HostSize{told.width * perUnit, told.height * perUnit};
    };
    const HostSize area{width, height};
    switch (stage) {
        case Stage::watching: {
            const HostSize expected = areaAt(assumed);
            if (expected.width <= 0 || expected.height <= 0 || width % expected.width != 0 ||
                height % expected.height != 0)
                return {};
            const int multiple = width / expected.width;
            if (multiple < 2 || height / expected.height != multiple) return {};
            tried = assumed * multiple;
            stage = Stage::asked;
            return inHostUnits(windowWidth, windowHeight, tried);
        }
        case Stage::asked:
            if (area == areaAt(tried)) {
                assumed = tried;  // the host made the window's size of it: these are its units
                stage = Stage::settled;
            } else if (area == inHostUnits(windowWidth, windowHeight, tried)) {
                stage = Stage::settled;  // taken as pixels after all: back to the first size
                return inHostUnits(windowWidth, windowHeight, assumed);
            }
            return {};
        case Stage::settled:
            return {};
    }
    return {};
}
