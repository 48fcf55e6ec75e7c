// The host's URID map for LV2 tests: each URI gets the next number the first time it is seen.
#pragma once

#include <lv2/urid/urid.h>

#include <string>
#include <vector>

class Lv2UridMap {
public:
    LV2_URID map(const char* uri) {
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    // The feature's data; valid while the map lives.
    LV2_URID_Map* feature() { return &record; }

private:
    static LV2_URID call(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Lv2UridMap*>(handle)->map(uri); }

    std::vector<std::string> uris;
    LV2_URID_Map record{this, &Lv2UridMap::call};
};
