/*
 * Takes the desktop program from main() to its exit code. Help is answered first, then the display
 * is checked, and only then are the QApplication and the DesktopProgram built. Without a display,
 * control passes to the headless program by replacing this process, so its exit code becomes this
 * one's. With a display, the message loop runs until the window closes, whether by the user or
 * through a stop signal.
 */
#include <orvek/desktop/DesktopProgram.h>

#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/TextFormat.h>
#include "desktop/DisplayCheck.h"
#include "desktop/StopSignalNotifier.h"
#include "figures/GraphicsForm.h"

#include <QApplication>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace orvek {
namespace {

std::string ProgramName(char** argv) {
    return argv[0] ? std::filesystem::path(argv[0]).filename().string() : "program";
}

// The headless program beside this one (or as named, when this one's place is unknown).
std::string HeadlessPath(const std::string& headless) {
    std::error_code error;
    // The link names the real executable however it was started, through PATH or a symbolic link.
    // If it cannot be read, the name is used as given, and execv looks it up from the current
    // directory, not in PATH.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path(headless) : executable.parent_path() / headless).string();
}

// Replaces this process by `program` with `arguments` after argv[0]; returns only on failure.
int Exec(const std::string& self, const std::string& program, const std::vector<char*>& arguments) {
    // execv takes pointers to non-const characters but does not change them, so the cast is
    // harmless. The list must end in a null pointer.
    std::vector<char*> line{const_cast<char*>(program.c_str())};
    line.insert(line.end(), arguments.begin(), arguments.end());
    line.push_back(nullptr);
    execv(program.c_str(), line.data());
    // Reached only when execv failed, since success never returns. 127 is the shell's code for a
    // command that cannot be found.
    std::fprintf(stderr, "%s: cannot run %s: %s\n", self.c_str(), program.c_str(), std::strerror(errno));
    return 127;
}

int RunHeadlessInstead(int argc, char** argv, const std::string& headless, const std::string& why) {
    const std::string self = ProgramName(argv);
    const std::string program = HeadlessPath(headless);
    std::fprintf(stderr, "%s: %s, so no window can open; running %s instead.\n", self.c_str(), why.c_str(),
                 program.c_str());
    std::fflush(stderr);
    // Starts at argv + 1 because Exec puts the headless program's own path in place of argv[0].
    return Exec(self, program, std::vector<char*>(argv + 1, argv + argc));
}

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// The usage, then the headless program's own, whose options this program passes on.
int ShowHelp(char** argv, const std::string& headless) {
    const std::string self = ProgramName(argv);
    std::printf("Usage: %s [options]\n"
                "Opens the model in its main window; a run starts from its menu.\n",
                self.c_str());
    if (headless.empty()) return 0;
    const std::string program = HeadlessPath(headless);
    std::printf("Without a display it runs %s instead, with the same options:\n\n",
                std::filesystem::path(program).filename().c_str());
    // Replacing the process discards unwritten stdio buffers; without the flush, usage text sent
    // to a pipe would be lost.
    std::fflush(stdout);
    char help[] = "--help";
    return Exec(self, program, {help});
}

// Numbers are shown with the decimal separator of the user's regional settings.
char RegionalDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    // The separator is kept as one char, so only a single ASCII character passes: a German "," is
    // kept, while the Arabic separator U+066B falls back to ".".
    return point.size() == 1 && point.at(0).unicode() < 128 ? point.at(0).toLatin1() : '.';
}

} // namespace

bool DisplayAvailable() {
    return DisplayProblem().empty();
}

DesktopProgram::DesktopProgram(QApplication& /*application*/, const DesktopModel& model,
                               char decimalSeparator)
    : kernel_(decimalSeparator), views_(mainWindow_.Form()), collectionsWindow_(mainWindow_.Form(), collections_),
      model_(model.StartUp, model.ShutDown) {
    // A settings file that fails to load only sets a flag here; RunDesktopProgram reads it and
    // returns 1 before the window is shown.
    if (!model.SettingsFile.empty())
        startUpFailed_ = !CollectionsWindow().LoadSettingsFile(QString::fromStdString(model.SettingsFile));
}

int RunDesktopProgram(int argc, char** argv, const DesktopModel& model) {
    if (AsksForHelp(argc, argv)) return ShowHelp(argv, model.HeadlessProgram);
    // Must come before QApplication, whose constructor ends the process when it cannot reach a
    // display.
    if (const std::string problem = DisplayProblem(); !problem.empty()) {
        if (!model.HeadlessProgram.empty()) return RunHeadlessInstead(argc, argv, model.HeadlessProgram, problem);
        std::fprintf(stderr, "%s: %s, so no window can open.\n", ProgramName(argv).c_str(), problem.c_str());
        return 1;
    }
    QApplication application(argc, argv);
    // Declared after the application so that it is destroyed first: widgets must not outlive the
    // QApplication.
    DesktopProgram program(application, model, RegionalDecimalSeparator());
    if (program.StartUpFailed()) return 1;
    // The handler refers to `program`, so the notifier is declared later and goes first. Closing
    // the form ends the loop as a user's close would.
    StopSignalNotifier stopSignals([&program] { program.Form().close(); });
    program.Form().show();
    // After a stop signal this code is replaced by 128 plus the signal's number, for example 143
    // for SIGTERM (15).
    const int exitCode = QApplication::exec();
    // As the headless program does: whoever sent the signal sees that it ended the program.
    return stopSignals.Signal() != 0 ? 128 + stopSignals.Signal() : exitCode;
}

} // namespace orvek
