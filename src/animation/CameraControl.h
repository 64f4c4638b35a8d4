#pragma once
// The rules behind the animation window's controls, kept apart from the window: the speed
// slider's table of animation intervals, one step of the camera keys, and the camera file
// of named positions beside the program.

#include <orvek/animation/Polygon.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orvek {

enum class CameraKey { Left, Up, Right, Down };
struct CameraModifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

inline constexpr float CameraStep = 0.2f; // per frame; ten times that with Shift

// One step of the held key: arrows move the camera in x and z, with Ctrl up and down in y;
// with Alt (and no Ctrl) they turn it about the x and y axes by the step in degrees.
// Changes `position` or `anglesDegrees`; true when the angles were the ones set.
bool StepCamera(CameraKey key, CameraModifiers modifiers, Point3D& position, Point3D& anglesDegrees);

// The camera file's name: the program's file name without its folder and extension, + ".cam".
std::string CameraFileName(const std::string& programPath);

// The lines of a camera file and the name of each (its text before the first ":::", empty
// without one). A missing or unreadable file gives no lines, and why in `Error`; so does one
// that is no regular file (a FIFO is not waited for) or larger than CameraFileLimit. Windows
// line ends are accepted.
struct CameraFile {
    std::vector<std::string> Lines;
    std::vector<std::string> Names;
    std::string Error; // empty when the file was read
};
// A camera file is a line per named position: a megabyte holds thousands of them.
inline constexpr std::size_t CameraFileLimit = 1024 * 1024;
CameraFile ReadCameraFile(const std::string& path);

} // namespace orvek
