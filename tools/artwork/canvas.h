// A small RGB canvas for painting the editor's artwork: flat fills, shapes anti-aliased by
// supersampling, and text from a TrueType font.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bmp_file.h"

struct Colour {
    double r = 0, g = 0, b = 0;
};

constexpr Colour rgb(int r, int g, int b) { return {double(r), double(g), double(b)}; }
Colour mix(Colour from, Colour to, double amount);

class Canvas {
public:
    Canvas(int width, int height, Colour fill);

    int width() const { return w; }
    int height() const { return h; }
    Colour& at(int x, int y) { return pixels[y * w + x]; }

    // Pixels x0..x1-1, y0..y1-1.
    void fillRect(int x0, int y0, int x1, int y1, Colour colour);
    // Each pixel of the box is split into 8 x 8 samples; a sample takes the shader's colour at its
    // centre, or keeps what is underneath when the shader gives none. Coordinates are in pixels,
    // with pixel (x, y) covering x..x+1, y..y+1.
    using Shader = std::function<std::optional<Colour>(double x, double y)>;
    void paint(int x0, int y0, int x1, int y1, const Shader& shader);

    std::vector<Rgb8> toRgb8() const;

private:
    int w, h;
    std::vector<Colour> pixels;
};

enum class Align { left, centre, right };

class Font {
public:
    explicit Font(const std::string& path);
    bool loaded() const { return !data.empty(); }

    double textWidth(const std::string& text, double pixelHeight) const;
    // Anti-aliased text with its baseline on the given row, starting, centred or ending at x.
    // threshold > 0 makes it one-bit: a pixel is either text or background.
    void draw(Canvas& canvas, const std::string& text, double pixelHeight, double x, int baseline,
              Align align, Colour colour, double threshold = 0.0) const;

private:
    std::vector<unsigned char> data;
    struct Info;
    std::shared_ptr<Info> info;
};
