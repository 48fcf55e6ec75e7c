#include "palette.h"

#include <algorithm>
#include <map>

namespace {

struct Entry {
    Rgb8 colour;
    std::uint32_t count;
};

std::uint32_t key(Rgb8 c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }

int channel(Rgb8 c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; }

// The channel with the widest spread and that spread.
std::pair<int, int> widestAxis(const std::vector<Entry>& box) {
    int best = 0, bestRange = -1;
    for (int axis = 0; axis < 3; ++axis) {
        int lo = 255, hi = 0;
        for (const Entry& e : box) {
            lo = std::min(lo, channel(e.colour, axis));
            hi = std::max(hi, channel(e.colour, axis));
        }
        if (hi - lo > bestRange) {
            best = axis;
            bestRange = hi - lo;
        }
    }
    return {best, bestRange};
}

Rgb8 average(const std::vector<Entry>& box) {
    double r = 0, g = 0, b = 0, n = 0;
    for (const Entry& e : box) {
        r += double(e.colour.r) * e.count;
        g += double(e.colour.g) * e.count;
        b += double(e.colour.b) * e.count;
        n += e.count;
    }
    auto round = [n](double v) { return static_cast<std::uint8_t>(v / n + 0.5); };
    return {round(r), round(g), round(b)};
}

int distance(Rgb8 a, Rgb8 b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

IndexedImage quantise(const std::vector<Rgb8>& pixels, const std::vector<Rgb8>& exactColours,
                      std::size_t paletteSize) {
    IndexedImage out;
    out.palette = exactColours;

    std::map<std::uint32_t, Entry> histogram;  // ordered: the result never depends on hashing
    for (const Rgb8& p : pixels) {
        if (std::find(exactColours.begin(), exactColours.end(), p) != exactColours.end()) continue;
        auto [it, inserted] = histogram.try_emplace(key(p), Entry{p, 0});
        ++it->second.count;
    }
    std::vector<std::vector<Entry>> boxes(1);
    for (const auto& [k, e] : histogram) boxes[0].push_back(e);
    if (boxes[0].empty()) boxes.clear();

    const std::size_t slots = paletteSize - std::min(paletteSize, exactColours.size());
    while (!boxes.empty() && boxes.size() < slots) {
        std::size_t widest = 0;
        int widestRange = -1;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const int range = widestAxis(boxes[i]).second;
            if (boxes[i].size() > 1 && range > widestRange) {
                widest = i;
                widestRange = range;
            }
        }
        if (widestRange <= 0) break;
        std::vector<Entry>& box = boxes[widest];
        const int axis = widestAxis(box).first;
        std::stable_sort(box.begin(), box.end(), [axis](const Entry& a, const Entry& b) {
            return channel(a.colour, axis) < channel(b.colour, axis);
        });
        std::uint64_t total = 0, running = 0;
        for (const Entry& e : box) total += e.count;
        std::size_t split = 1;
        for (; split < box.size() - 1; ++split) {
            running += box[split - 1].count;
            if (2 * running >= total) break;
        }
        std::vector<Entry> upper(box.begin() + split, box.end());
        box.resize(split);
        boxes.push_back(std::move(upper));
    }
    for (const auto& box : boxes) out.palette.push_back(average(box));

    out.indices.reserve(pixels.size());
    std::map<std::uint32_t, std::uint8_t> nearest;
    for (const Rgb8& p : pixels) {
        auto found = nearest.find(key(p));
        if (found == nearest.end()) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < out.palette.size(); ++i)
                if (distance(p, out.palette[i]) < distance(p, out.palette[best])) best = i;
            found = nearest.emplace(key(p), static_cast<std::uint8_t>(best)).first;
        }
        out.indices.push_back(found->second);
    }
    return out;
}
