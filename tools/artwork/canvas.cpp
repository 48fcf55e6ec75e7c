#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "editor/editor_layout.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

Colour mix(Colour from, Colour to, double amount) {
    return {from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount,
            from.b + (to.b - from.b) * amount};
}

Canvas::Canvas(int width, int height, Colour fill, double zoom)
    : w(layout::scaled(width, zoom)), h(layout::scaled(height, zoom)), z(zoom), pixels(w * h, fill) {}

void Canvas::fillRect(int x0, int y0, int x1, int y1, Colour colour) {
    x0 = layout::scaled(x0, z), y0 = layout::scaled(y0, z), x1 = layout::scaled(x1, z), y1 = layout::scaled(y1, z);
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) at(x, y) = colour;
}

void Canvas::paint(int x0, int y0, int x1, int y1, const Shader& shader) {
    constexpr int kSamples = 8;
    const int left = static_cast<int>(std::floor(x0 * z)), top = static_cast<int>(std::floor(y0 * z));
    const int right = static_cast<int>(std::ceil(x1 * z)), bottom = static_cast<int>(std::ceil(y1 * z));
    for (int y = std::max(top, 0); y < std::min(bottom, h); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, w); ++x) {
            const Colour under = at(x, y);
            Colour sum{};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const auto c = shader((x + (sx + 0.5) / kSamples) / z, (y + (sy + 0.5) / kSamples) / z);
                    const Colour s = c ? *c : under;
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                }
            }
            constexpr double n = kSamples * kSamples;
            at(x, y) = {sum.r / n, sum.g / n, sum.b / n};
        }
    }
}

void Canvas::plot(const Shader& shader) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (const auto c = shader((x + 0.5) / z, (y + 0.5) / z)) at(x, y) = *c;
}

std::vector<Rgb8> Canvas::toRgb8() const {
    auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    std::vector<Rgb8> out;
    out.reserve(pixels.size());
    for (const Colour& c : pixels) out.push_back({channel(c.r), channel(c.g), channel(c.b)});
    return out;
}

struct Font::Info {
    stbtt_fontinfo font;
};

Font::Font(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto parsed = std::make_shared<Info>();
    if (bytes.empty() || stbtt_InitFont(&parsed->font, bytes.data(), 0) == 0) return;
    data = std::move(bytes);
    parsed->font.data = data.data();
    info = parsed;
}

double Font::textWidth(const std::string& text, double pixelHeight) const {
    const float scale = stbtt_ScaleForPixelHeight(&info->font, static_cast<float>(pixelHeight));
    double width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info->font, static_cast<unsigned char>(text[i]), &advance, &bearing);
        width += advance * scale;
        if (i + 1 < text.size())
            width += scale * stbtt_GetCodepointKernAdvance(&info->font, static_cast<unsigned char>(text[i]),
                                                           static_cast<unsigned char>(text[i + 1]));
    }
    return width;
}

namespace {

struct GlyphImage {
    int left = 0, top = 0, width = 0, height = 0;  // relative to the pen's whole pixel and the baseline
    std::vector<float> coverage;
};

GlyphImage renderGlyph(const stbtt_fontinfo& font, int codepoint, float scale, float shift) {
    GlyphImage g;
    int x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&font, codepoint, scale, scale, shift, 0, &g.left, &g.top, &x1, &y1);
    g.width = std::max(0, x1 - g.left);
    g.height = std::max(0, y1 - g.top);
    std::vector<unsigned char> bytes(g.width * g.height);
    if (!bytes.empty())
        stbtt_MakeCodepointBitmapSubpixel(&font, bytes.data(), g.width, g.height, g.width, scale, scale, shift, 0,
                                          codepoint);
    for (unsigned char b : bytes) g.coverage.push_back(b / 255.0f);
    return g;
}

// How far a glyph is from being made of whole pixels: 0 when every pixel is fully in or out.
double blur(const GlyphImage& g) {
    double sum = 0;
    for (float c : g.coverage) sum += std::min(c, 1.0f - c);
    return sum;
}

}  // namespace

void Font::draw(Canvas& canvas, const std::string& text, double size, double unitX, int unitBaseline,
                Align align, Colour colour, double threshold) const {
    const double pixelHeight = size * canvas.zoom(), x = unitX * canvas.zoom();
    const int baseline = layout::scaled(unitBaseline, canvas.zoom());
    const float scale = stbtt_ScaleForPixelHeight(&info->font, static_cast<float>(pixelHeight));
    double pen = x;
    if (align == Align::centre) pen -= textWidth(text, pixelHeight) / 2;
    if (align == Align::right) pen -= textWidth(text, pixelHeight);

    // Coverage of the whole line first, so overlapping glyph boxes do not blend twice.
    std::vector<float> coverage(canvas.width() * canvas.height(), 0.0f);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int codepoint = static_cast<unsigned char>(text[i]);
        double origin = std::floor(pen);
        GlyphImage glyph = renderGlyph(info->font, codepoint, scale, static_cast<float>(pen - origin));
        if (threshold > 0) {
            // One-bit text has no grey to smooth a stem that straddles two columns: nudge each glyph
            // by up to 3/8 pixel to where its strokes fall most cleanly on whole pixels.
            for (double nudge : {-0.125, 0.125, -0.25, 0.25, -0.375, 0.375}) {
                const double position = std::floor(pen + nudge);
                GlyphImage candidate =
                    renderGlyph(info->font, codepoint, scale, static_cast<float>(pen + nudge - position));
                if (blur(candidate) < blur(glyph)) {
                    glyph = std::move(candidate);
                    origin = position;
                }
            }
            // Small marks such as a full stop must not vanish below the threshold.
            const auto strongest = std::max_element(glyph.coverage.begin(), glyph.coverage.end());
            for (float& c : glyph.coverage) {
                if (&c == &*strongest && c > 0.15f) c = 1.0f;
                else c = c >= threshold ? 1.0f : 0.0f;
            }
        }
        for (int gy = 0; gy < glyph.height; ++gy) {
            for (int gx = 0; gx < glyph.width; ++gx) {
                const int px = static_cast<int>(origin) + glyph.left + gx, py = baseline + glyph.top + gy;
                if (px < 0 || py < 0 || px >= canvas.width() || py >= canvas.height()) continue;
                float& c = coverage[py * canvas.width() + px];
                c = std::min(1.0f, c + glyph.coverage[gy * glyph.width + gx]);
            }
        }
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info->font, codepoint, &advance, &bearing);
        pen += advance * scale;
        if (i + 1 < text.size())
            pen += scale * stbtt_GetCodepointKernAdvance(&info->font, codepoint, static_cast<unsigned char>(text[i + 1]));
    }
    for (int py = 0; py < canvas.height(); ++py) {
        for (int px = 0; px < canvas.width(); ++px) {
            const double a = coverage[py * canvas.width() + px];
            if (a > 0) canvas.at(px, py) = mix(canvas.at(px, py), colour, a);
        }
    }
}
