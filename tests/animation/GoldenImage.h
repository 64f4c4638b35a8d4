#pragma once
// Stored images of rendered frames as binary PPM files (width, height, 8-bit RGB), read and
// written without Qt so that the frame tests also run in the Qt-free build.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace orvek::testing_support {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // top row first
    bool operator==(const RgbImage&) const = default;
};

// From 0xFFRRGGBB pixels, top row first.
inline RgbImage FromRgb32(const std::vector<std::uint32_t>& pixels, int width, int height) {
    RgbImage image{width, height, {}};
    image.rgb.reserve(pixels.size() * 3);
    for (std::uint32_t p : pixels) {
        image.rgb.push_back(static_cast<unsigned char>(p >> 16));
        image.rgb.push_back(static_cast<unsigned char>(p >> 8));
        image.rgb.push_back(static_cast<unsigned char>(p));
    }
    return image;
}

inline bool WritePpm(const std::string& path, const RgbImage& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.rgb.data()),
              static_cast<std::streamsize>(image.rgb.size()));
    return static_cast<bool>(out);
}

// False when the file is missing or not a binary PPM of 8-bit channels.
inline bool ReadPpm(const std::string& path, RgbImage& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> image.width >> image.height >> maxValue) || magic != "P6" || maxValue != 255)
        return false;
    if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096) return false;
    in.get(); // the single blank after the header
    image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    return in.gcount() == static_cast<std::streamsize>(image.rgb.size());
}

} // namespace orvek::testing_support
