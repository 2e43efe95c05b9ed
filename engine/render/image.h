// Image: RGBA8 pixels on the CPU, rows bottom-up (the first row is the bottom of the picture,
// as textures expect). Loading PNG files (stb_image) and writing them (stb_image_write) lives
// here, the only file that compiles the stb implementations.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace td {

struct Image {
    Image();
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, bottom row first
    uint64_t id;                // process-wide unique; the renderer keys textures by it

    // Reads a PNG (or any format stb_image knows); nullptr with *error set when it cannot.
    static std::shared_ptr<Image> Load(const std::string& file, std::string* error);
};

// Writes RGBA8 pixels (top row first) as a PNG; false with *error set when it cannot.
bool WritePNG(const std::string& file, int width, int height, const uint8_t* rgbaTopDown, std::string* error);

}  // namespace td
