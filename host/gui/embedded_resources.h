// Resources compiled into the library (Linux): byte arrays looked up by numeric id, the way the
// Windows build finds its BITMAP resources. Tables come from pekt_embed_resources() in CMake; the
// library that owns them registers its table once before the first lookup.
#pragma once

#include <cstddef>
#include <cstdint>

struct EmbeddedResource {
    std::int32_t id;
    const std::uint8_t* data;
    std::size_t size;
};

struct EmbeddedResourceTable {
    const EmbeddedResource* entries;
    std::size_t count;
};

// Safe from any thread; registering the same table again does nothing. A small fixed number of
// tables fits; past that, registration answers false.
bool registerResourceTable(const EmbeddedResourceTable& table);

// The resource with this id from the tables registered so far, or null (size 0) if there is none.
const EmbeddedResource* findResource(std::int32_t id);
