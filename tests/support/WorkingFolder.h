#pragma once
// A test's own temporary working folder: made and entered on construction, left and removed
// (whatever its permissions were set to) on destruction.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <stdlib.h>

namespace orvek::testing {

// Runs a test in a fresh temporary working folder, removed afterwards.
class WorkingFolder {
public:
    WorkingFolder() : home_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvek-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    ~WorkingFolder() {
        std::filesystem::current_path(home_);
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path home_;
    std::filesystem::path folder_;
};

// A file's whole content, byte for byte ("" when it cannot be read).
inline std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace orvek::testing
