// A bitmap loaded from the library's resources by id. Reference-counted: the creator holds the
// first reference, every control or frame given it takes its own, and the last forget() frees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/gui/geometry.h"

class CDrawContext;

class CBitmap {
public:
    // A resource that is missing or unreadable gives an empty (0 x 0) bitmap that draws nothing.
    explicit CBitmap(std::int32_t resourceId);
    // Decodes BMP bytes directly (tests, tools).
    CBitmap(const std::uint8_t* bmpData, std::size_t size);

    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    void remember() { references.fetch_add(1, std::memory_order_relaxed); }
    void forget();
    std::int32_t getNbReference() const { return references.load(std::memory_order_relaxed); }

    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }
    bool isLoaded() const { return width > 0 && height > 0; }
    CPixel pixelAt(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // Copies the bitmap's region starting at `offset` into `dest`.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = {}) const;
    // The same, skipping pure white (255, 255, 255) pixels.
    void drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset = {}) const;

    // Bitmaps alive in this process; tests use it to prove nothing is held after a close.
    static std::int32_t liveCount() { return live.load(std::memory_order_relaxed); }

private:
    ~CBitmap();
    void load(const std::uint8_t* data, std::size_t size);

    std::atomic<std::int32_t> references{1};
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<CPixel> pixels;

    static std::atomic<std::int32_t> live;
};
