/*
 * Identifies files by device and inode number, taken from the open descriptor on one side and from
 * the path on the other.
 */
#include "programs/OutputFiles.h"

#include <cerrno>

#include <sys/stat.h>

namespace orvek {

bool IsFileAt(std::FILE* file, const std::string& path) {
    struct stat open {
    }, named{};
    // A null file or a failed lookup gives false, so a path where nothing exists yet is never
    // taken for the open file.
    return file != nullptr && ::fstat(::fileno(file), &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int FileLeftItsPlace(std::FILE* file, const std::string& path) {
    struct stat open {
    }, named{};
    if (::fstat(::fileno(file), &open) != 0) return errno;
    if (open.st_nlink == 0) return ENOENT; // removed, with its folder or alone
    if (::stat(path.c_str(), &named) != 0) return errno;
    if (open.st_dev != named.st_dev || open.st_ino != named.st_ino) return ENOENT;
    return 0;
}

} // namespace orvek
