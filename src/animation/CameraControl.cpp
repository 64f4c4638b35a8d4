#include "animation/CameraControl.h"

#include <fstream>

namespace orvek {

bool StepCamera(TCameraKey key, TCameraModifiers modifiers, TPoint3D& position, TPoint3D& angles) {
    const float d = modifiers.Shift ? 10.0f * CameraStep : CameraStep;
    if (!modifiers.Ctrl && modifiers.Alt) {
        switch (key) {
        case TCameraKey::Up:
            angles.X -= d;
            break;
        case TCameraKey::Down:
            angles.X += d;
            break;
        case TCameraKey::Left:
            angles.Y += d;
            break;
        case TCameraKey::Right:
            angles.Y -= d;
            break;
        }
        return true;
    }
    if (modifiers.Ctrl) {
        if (key == TCameraKey::Up) position.Y += d;
        if (key == TCameraKey::Down) position.Y -= d;
        return false;
    }
    switch (key) {
    case TCameraKey::Left:
        position.X -= d;
        break;
    case TCameraKey::Right:
        position.X += d;
        break;
    case TCameraKey::Up:
        position.Z -= d;
        break; // forward: the camera looks along negative z
    case TCameraKey::Down:
        position.Z += d;
        break;
    }
    return false;
}

std::string CameraFileName(const std::string& programPath) {
    std::string name = programPath;
    const auto folderEnd = name.find_last_of("/\\:");
    if (folderEnd != std::string::npos) name.erase(0, folderEnd + 1);
    const auto extension = name.rfind('.');
    if (extension != std::string::npos) name.erase(extension);
    return name + ".cam";
}

TCameraFile ReadCameraFile(const std::string& path) {
    TCameraFile file;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto separator = line.find(":::");
        file.Names.push_back(separator == std::string::npos ? std::string() : line.substr(0, separator));
        file.Lines.push_back(std::move(line));
    }
    return file;
}

} // namespace orvek
