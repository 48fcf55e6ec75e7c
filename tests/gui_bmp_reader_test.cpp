// The BMP reader: every format it promises, and refusal of anything truncated or inconsistent.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "host/gui/bmp_reader.h"
#include "tests/support/bmp_writer.h"

namespace {

void patch32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void patch16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Decodes from a heap block of exactly the file's size, so a sanitizer sees any read past it.
bool decodeExact(const std::vector<std::uint8_t>& bytes, std::size_t size, DecodedImage& out) {
    auto copy = std::make_unique<std::uint8_t[]>(size ? size : 1);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), copy.get());
    return decodeBmp(copy.get(), size, out);
}

std::vector<std::uint8_t> smallPaletteImage() {
    return testbmp::encode(3, 2, 8, {0, 1, 2, 2, 1, 0}, {0x102030, 0x405060, 0x708090});
}

}  // namespace

TEST(BmpReader, DecodesEachFormatInBothRowOrders) {
    struct Case {
        int bits;
        bool topDown;
        int width;
        int height;
    };
    const Case cases[] = {{24, false, 5, 3}, {24, true, 3, 4}, {8, false, 7, 2},
                          {8, true, 2, 3},   {1, false, 9, 3}, {1, true, 17, 2}};
    const std::vector<std::uint32_t> palette8 = {0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0xb1e7ec};
    const std::vector<std::uint32_t> palette1 = {0x6084a6, 0xaee8ef};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, top-down " << c.topDown);
        std::vector<std::uint32_t> stored, expected;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                if (c.bits == 24) {
                    const std::uint32_t colour = (x * 40u << 16) | (y * 50u << 8) | (x + y);
                    stored.push_back(colour);
                    expected.push_back(colour);
                } else {
                    const auto& palette = c.bits == 8 ? palette8 : palette1;
                    const std::uint32_t index = (x * 3 + y) % palette.size();
                    stored.push_back(index);
                    expected.push_back(palette[index]);
                }
            }
        }
        const auto bytes = testbmp::encode(c.width, c.height, c.bits, stored,
                                           c.bits == 24 ? std::vector<std::uint32_t>{}
                                           : c.bits == 8 ? palette8 : palette1,
                                           c.topDown);
        DecodedImage image;
        ASSERT_TRUE(decodeExact(bytes, bytes.size(), image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels, expected);

        // The same bitmap as Windows keeps it in a resource: no file header.
        const std::vector<std::uint8_t> dib(bytes.begin() + 14, bytes.end());
        DecodedImage fromDib;
        ASSERT_TRUE(decodeDib(dib.data(), dib.size(), fromDib));
        EXPECT_EQ(fromDib.pixels, expected);
    }
}

TEST(BmpReader, RefusesEveryTruncation) {
    for (const auto& bytes : {smallPaletteImage(), testbmp::encode(2, 2, 24, {1, 2, 3, 4}),
                              testbmp::encode(9, 2, 1, std::vector<std::uint32_t>(18, 1),
                                              {0, 0xffffff})}) {
        DecodedImage image;
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            EXPECT_FALSE(decodeExact(bytes, size, image)) << "size " << size;
            EXPECT_TRUE(image.pixels.empty());
        }
        EXPECT_TRUE(decodeExact(bytes, bytes.size(), image));

        const std::vector<std::uint8_t> dib(bytes.begin() + 14, bytes.end());
        for (std::size_t size = 0; size < dib.size(); ++size) {
            auto copy = std::make_unique<std::uint8_t[]>(size ? size : 1);
            std::copy(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(size), copy.get());
            EXPECT_FALSE(decodeDib(copy.get(), size, image)) << "bitmap resource of size " << size;
        }
    }
}

TEST(BmpReader, RefusesMalformedHeaders) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"signature", [](auto& b) { b[1] = 'A'; }},
        {"4 bits per pixel", [](auto& b) { patch16(b, 28, 4); }},
        {"32 bits per pixel", [](auto& b) { patch16(b, 28, 32); }},
        {"run-length compression", [](auto& b) { patch32(b, 30, 1); }},
        {"two planes", [](auto& b) { patch16(b, 26, 2); }},
        {"zero width", [](auto& b) { patch32(b, 18, 0); }},
        {"negative width", [](auto& b) { patch32(b, 18, static_cast<std::uint32_t>(-3)); }},
        {"zero height", [](auto& b) { patch32(b, 22, 0); }},
        {"most negative height", [](auto& b) { patch32(b, 22, static_cast<std::uint32_t>(INT_MIN)); }},
        {"huge width", [](auto& b) { patch32(b, 18, 1u << 20); }},
        {"more palette entries than 8 bits index", [](auto& b) { patch32(b, 46, 257); }},
        {"palette past the end", [](auto& b) { patch32(b, 46, 200); }},
        {"pixels past the end", [](auto& b) { patch32(b, 10, static_cast<std::uint32_t>(b.size()) - 4); }},
        {"pixels inside the palette", [](auto& b) { patch32(b, 10, 54); }},
        {"pixel offset near 4 GiB", [](auto& b) { patch32(b, 10, 0xfffffff0u); }},
        {"core header", [](auto& b) { patch32(b, 14, 12); }},
        {"info header larger than the file", [](auto& b) { patch32(b, 14, 0x7fffffff); }},
        {"index outside the palette", [](auto& b) { b.back() = 7; b[b.size() - 2] = 3; }},
    };
    for (const Case& c : cases) {
        auto bytes = smallPaletteImage();
        c.spoil(bytes);
        DecodedImage image;
        EXPECT_FALSE(decodeExact(bytes, bytes.size(), image)) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
    }
    DecodedImage image;
    EXPECT_FALSE(decodeBmp(nullptr, 100, image));
}
