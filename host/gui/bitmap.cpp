#include "host/gui/bitmap.h"

#include "host/gui/bmp_reader.h"
#include "host/gui/draw_context.h"
#include "host/gui/embedded_resources.h"
#include "host/gui/platform_resources.h"

std::atomic<std::int32_t> CBitmap::live{0};

CBitmap::CBitmap(std::int32_t id) {
    live.fetch_add(1, std::memory_order_relaxed);
    DecodedImage image;
    if (decodePlatformBitmap(id, image)) {
        width = image.width;
        height = image.height;
        pixels = std::move(image.pixels);
        return;
    }
    if (const EmbeddedResource* resource = findResource(id)) load(resource->data, resource->size);
}

CBitmap::CBitmap(const std::uint8_t* data, std::size_t size) {
    live.fetch_add(1, std::memory_order_relaxed);
    load(data, size);
}

CBitmap::~CBitmap() { live.fetch_sub(1, std::memory_order_relaxed); }

void CBitmap::load(const std::uint8_t* data, std::size_t size) {
    DecodedImage image;
    if (!decodeBmp(data, size, image)) return;
    width = image.width;
    height = image.height;
    pixels = std::move(image.pixels);
}

void CBitmap::forget() {
    // The release that reaches zero must see every other holder's last use of the bitmap.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) const {
    if (context && isLoaded()) context->drawPixels(pixels.data(), width, height, dest, offset, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset) const {
    if (context && isLoaded()) context->drawPixels(pixels.data(), width, height, dest, offset, true);
}
