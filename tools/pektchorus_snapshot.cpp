// Loads the plug-in the way a host does, opens its editor without a window (drawn in memory),
// lets it draw once and writes the picture as a PNG file.
// Usage: pektchorus-snapshot [out.png] [plug-in path]
#include <dlfcn.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/gui/aeff_gui_editor.h"
#include "host/gui/frame.h"
#include "host/vst2/audio_effect.h"

namespace {

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

bool writePng(const std::string& path, const CPixel* pixels, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const CPixel p = pixels[static_cast<std::size_t>(y) * width + x];
                row[3 * x] = static_cast<png_byte>(p >> 16);
                row[3 * x + 1] = static_cast<png_byte>(p >> 8);
                row[3 * x + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "pektchorus-editor.png";
    const std::string path = argc > 2 ? argv[2] : PEKTCHORUS_PLUGIN_PATH;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "pektchorus-snapshot: cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    AEffect* e = entry ? entry(hostCallback) : nullptr;
    if (!e) {
        std::fprintf(stderr, "pektchorus-snapshot: the plug-in made no instance\n");
        return 1;
    }
    // A null parent window asks for a frame drawn in memory only. The frame is reached through
    // inline accessors, so this tool needs none of the plug-in's code linked in.
    int status = 1;
    if (e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f)) {
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
        AudioEffect* effect = AudioEffect::fromAeffect(e);
        auto* editor = static_cast<AEffGUIEditor*>(effect->getEditor());
        const CFrame* frame = editor ? editor->getFrame() : nullptr;
        if (!frame) {
            std::fprintf(stderr, "pektchorus-snapshot: the editor built no frame\n");
        } else if (!writePng(out, frame->getPixels(), frame->getWidth(), frame->getHeight())) {
            std::fprintf(stderr, "pektchorus-snapshot: cannot write %s\n", out.c_str());
        } else {
            std::printf("wrote %s (%d x %d)\n", out.c_str(), frame->getWidth(), frame->getHeight());
            status = 0;
        }
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    } else {
        std::fprintf(stderr, "pektchorus-snapshot: the editor did not open\n");
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return status;
}
