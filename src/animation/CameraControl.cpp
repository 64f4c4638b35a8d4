/*
 * Turns a held camera key into one change of position or angles, and reads the file of named
 * camera positions. StepCamera picks one of three key maps by the modifiers; the file functions
 * derive the name from the program's path and split the content into two parallel lists, lines and
 * names.
 */
#include "animation/CameraControl.h"

#include "collections/InputFile.h"

namespace orvek {

bool StepCamera(CameraKey key, CameraModifiers modifiers, Point3D& position, Point3D& angles) {
    const float d = modifiers.Shift ? 10.0f * CameraStep : CameraStep;
    if (!modifiers.Ctrl && modifiers.Alt) {
        switch (key) {
        case CameraKey::Up:
            angles.X -= d;
            break;
        case CameraKey::Down:
            angles.X += d;
            break;
        case CameraKey::Left:
            angles.Y += d;
            break;
        case CameraKey::Right:
            angles.Y -= d;
            break;
        }
        return true;
    }
    // Ctrl wins over Alt. Left and Right do nothing here, and the result is still false.
    if (modifiers.Ctrl) {
        if (key == CameraKey::Up) position.Y += d;
        if (key == CameraKey::Down) position.Y -= d;
        return false;
    }
    switch (key) {
    case CameraKey::Left:
        position.X -= d;
        break;
    case CameraKey::Right:
        position.X += d;
        break;
    case CameraKey::Up:
        position.Z -= d;
        break; // forward: the camera looks along negative z
    case CameraKey::Down:
        position.Z += d;
        break;
    }
    return false;
}

std::string CameraFileName(const std::string& programPath) {
    std::string name = programPath;
    const auto folderEnd = name.find_last_of("/\\:");
    if (folderEnd != std::string::npos) name.erase(0, folderEnd + 1);
    // Searched after the folder is gone, so a dot in a folder name does no harm: "/opt/v1.2/bank"
    // gives "bank.cam".
    const auto extension = name.rfind('.');
    if (extension != std::string::npos) name.erase(extension);
    return name + ".cam";
}

CameraFile ReadCameraFile(const std::string& path) {
    CameraFile file;
    std::string content;
    file.Error = ReadInputFile(path, CameraFileLimit, "a camera file", content);
    if (!file.Error.empty()) return file;
    std::size_t start = 0;
    // Empty lines in the middle are kept, but a final line end adds none: "a\n\nb\n" gives three
    // lines.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto separator = line.find(":::");
        // The name is taken before the line is moved away below; a line without a separator still
        // adds an empty name, so both lists keep the same indices.
        file.Names.push_back(separator == std::string::npos ? std::string() : line.substr(0, separator));
        file.Lines.push_back(std::move(line));
    }
    return file;
}

} // namespace orvek
