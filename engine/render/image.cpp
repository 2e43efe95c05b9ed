/*
 * Reads picture files into Image objects and writes raw pixels as PNG through the stb libraries.
 * Load reverses the rows, since stb delivers the top row first and Image stores the bottom one
 * first. WritePNG reverses nothing, so pixels taken from an Image must be turned over before they
 * go there.
 */
#include "engine/render/image.h"

#include <atomic>
#include <cstring>

// The stb implementations are compiled here with internal linkage, so another module that
// also compiles them cannot clash with this one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_THREAD_LOCALS
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace td {

namespace {
std::atomic<uint64_t> g_nextImageId{1};
}

Image::Image() : id(g_nextImageId++) {}

std::shared_ptr<Image> Image::Load(const std::string& file, std::string* error) {
    int w = 0, h = 0, channels = 0;
    // The 4 makes stb convert each picture to RGBA; channels receives the file's own count and is
    // not used.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = std::string("cannot read the image '") + file + "': " + stbi_failure_reason();
        return nullptr;
    }
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    // Widened before multiplying, so the product is not computed in int.
    img->rgba.resize(size_t(w) * size_t(h) * 4);
    size_t row = size_t(w) * 4;
    // For h = 3, source row 0 goes to row 2 and source row 2 to row 0.
    for (int y = 0; y < h; ++y) std::memcpy(&img->rgba[size_t(h - 1 - y) * row], data + size_t(y) * row, row);
    stbi_image_free(data);
    return img;
}

bool WritePNG(const std::string& file, int width, int height, const uint8_t* rgbaTopDown,
              std::string* error) {
    if (width <= 0 || height <= 0 || !rgbaTopDown) {
        if (error) *error = "there is no picture to write";
        return false;
    }
    if (!stbi_write_png(file.c_str(), width, height, 4, rgbaTopDown, width * 4)) {
        if (error) *error = "cannot write '" + file + "'";
        return false;
    }
    return true;
}

}  // namespace td
