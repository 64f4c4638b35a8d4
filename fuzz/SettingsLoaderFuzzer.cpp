// Loads any bytes as a settings file into the ship lock's three collections (and a fourth
// that repeats a title), then checks that figures and collections still name each other,
// and that what the loaded arrangement saves loads again without an error and gives the
// same figures. A broken rule stops the run with a trap, so libFuzzer keeps the input.

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>
#include <orvek/kernel/Kernel.h>
#include "RecordingWindow.h"
#include "collections/FigureArrangement.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

using orvek::FigureArrangement;
using Outcome = FigureArrangement::LoadOutcome;

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "settings loader fuzzer: %s\n", what.c_str());
    __builtin_trap();
}

// A folder of this process for the saved files, removed when the process ends.
struct SaveFolder {
    std::string path;
    SaveFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvek-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) Broken("cannot make a temporary folder");
        path = pattern;
    }
    ~SaveFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The figures' part of a settings file: everything before "[Collections]".
std::string FiguresPart(const std::string& content) {
    return content.substr(0, content.find("\r\n[Collections]\r\n"));
}

void Check(const FigureArrangement& arrangement, const char* when) {
    const std::string broken = arrangement.Inconsistency();
    if (!broken.empty()) Broken(std::string(when) + ": " + broken);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Odd lengths read their numbers with a decimal comma.
    orvek::Kernel kernel(size % 2 == 1 ? ',' : '.');
    orvek::CollectionRegistry list;
    FigureArrangement arrangement(list, orvek::testing::RecordingWindows());
    orvek::OrvekCollection left("Waitingtime ships arriving left");
    orvek::OrvekCollection right("Waitingtime ships arriving right");
    orvek::OrvekCollection passing("Passing time");
    orvek::OrvekCollection again("Passing time");
    // Observations for the histogram classes that a loaded figure lays out and counts.
    for (orvek::OrvekCollection* collection : {&left, &right, &passing, &again})
        for (double y : {-1.7E308, -3.0, 0.0, 7.5, 1E9, 1.7E308})
            collection->Collect(y, y);

    const std::string content(reinterpret_cast<const char*>(data), size);
    const Outcome first = arrangement.LoadSettingsText(content, "fuzz.ocs");
    if (first.kind != Outcome::Loaded && first.kind != Outcome::InvalidFormat &&
        first.kind != Outcome::ConversionError)
        Broken("unexpected outcome: " + first.message);
    if ((first.kind == Outcome::Loaded) != first.message.empty()) Broken("message does not fit the outcome");
    Check(arrangement, "after the load");

    static const SaveFolder folder;
    const std::string path = folder.path + "/saved.ocs";
    if (const std::string error = arrangement.SaveSettings(path); !error.empty()) Broken("save: " + error);
    const std::string saved = ReadFile(path);
    const Outcome second = arrangement.LoadSettingsFile(path);
    if (second.kind != Outcome::Loaded) Broken("the saved file does not load: " + second.message);
    Check(arrangement, "after loading the saved file");

    if (arrangement.SaveSettings(path) != "") Broken("second save failed");
    if (FiguresPart(ReadFile(path)) != FiguresPart(saved))
        Broken("the saved figures do not load as they were");
    return 0;
}
