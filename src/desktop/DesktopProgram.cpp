#include "desktop/DesktopProgram.h"

#include "desktop/OrvekForm.h"
#include "figures/GraphicsForm.h"
#include "kernel/TextFormat.h"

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

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

int RunHeadlessInstead(char** argv, const std::string& headless) {
    const std::string self = argv[0] ? std::filesystem::path(argv[0]).filename().string() : "program";
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string program =
        (error ? std::filesystem::path(headless) : executable.parent_path() / headless).string();
    std::fprintf(stderr,
                 "%s: no display (DISPLAY and WAYLAND_DISPLAY are not set), so no window can open; "
                 "running %s instead.\n",
                 self.c_str(), program.c_str());
    std::fflush(stderr);
    std::vector<char*> arguments{const_cast<char*>(program.c_str())};
    for (char** argument = argv + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execv(program.c_str(), arguments.data());
    std::fprintf(stderr, "%s: cannot run %s: %s\n", self.c_str(), program.c_str(), std::strerror(errno));
    return 127;
}

// Numbers are shown with the decimal separator of the user's regional settings.
char RegionalDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 128 ? point.at(0).toLatin1() : '.';
}

} // namespace

bool DisplayAvailable() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

DesktopProgram::DesktopProgram(QApplication& /*application*/, const DesktopModel& model,
                               char decimalSeparator)
    : kernel_(decimalSeparator), views_(mainWindow_.Form()), collectionsWindow_(mainWindow_.Form(), collections_),
      model_(model.StartUp, model.ShutDown) {
    if (!model.SettingsFile.empty())
        startUpFailed_ = !CollectionsWindow().LoadSettingsFile(QString::fromStdString(model.SettingsFile));
}

int RunDesktopProgram(int argc, char** argv, const DesktopModel& model) {
    if (!DisplayAvailable()) {
        if (!model.HeadlessProgram.empty()) return RunHeadlessInstead(argv, model.HeadlessProgram);
        std::fprintf(stderr,
                     "%s: no display (DISPLAY and WAYLAND_DISPLAY are not set), so no window can open.\n",
                     argv[0] ? argv[0] : "program");
        return 1;
    }
    QApplication application(argc, argv);
    DesktopProgram program(application, model, RegionalDecimalSeparator());
    if (program.StartUpFailed()) return 1;
    program.Form().show();
    return QApplication::exec();
}

} // namespace orvek
