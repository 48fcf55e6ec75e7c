#include "tools/png_file.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

std::string writeRgbPng(int fd, const std::uint32_t* pixels, int width, int height) {
    const int own = dup(fd);
    FILE* file = own >= 0 ? fdopen(own, "wb") : nullptr;
    if (!file) {
        const std::string reason = std::strerror(errno);
        if (own >= 0) close(own);
        return reason;
    }
    // libpng's own handlers print to stderr; the caller reports the failure in one line.
    const auto quietError = [](png_structp png, png_const_charp) { png_longjmp(png, 1); };
    const auto quietWarning = [](png_structp, png_const_charp) {};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                               static_cast<std::size_t>(x)];
                row[3 * static_cast<std::size_t>(x)] = static_cast<png_byte>(p >> 16);
                row[3 * static_cast<std::size_t>(x) + 1] = static_cast<png_byte>(p >> 8);
                row[3 * static_cast<std::size_t>(x) + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // Buffered bytes reach the file only now: a full disk shows here.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const std::string reason = flushed ? "" : std::strerror(errno);
    const bool closed = std::fclose(file) == 0;
    const std::string closeReason = closed ? "" : std::strerror(errno);
    if (!reason.empty()) return reason;
    if (!ok) return "the PNG encoder failed";
    return closeReason;
}
