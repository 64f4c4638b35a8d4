/*
 * Wires the main window to the library at start-up and unwires it at shut-down. LibraryStartUp
 * hands out callbacks that hold a reference to the form, for trace lines, element and queue counts
 * and the count reader. LibraryShutDown clears the event callback, the trace pane and the count
 * sinks while the form still exists. MainForm finds the window through the current library, and
 * the caption code relies on it.
 */
#include <orvek/desktop/DesktopLibrary.h>

#include <orvek/library/ElementRegistries.h>

#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/EventCallback.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekQueue.h>

#include <QCoreApplication>

#include <cctype>

namespace orvek {

void LibraryStartUp(TOrvekForm& form) {
    InstallEventCallback(&form);
    SetTracePane([&form](const std::string& line) { form.AppendTraceLine(line); });
    form.SetTrace(false);
    form.SetStepMode(false);
    SetModelCaption("");
    // The element and queue constructors and destructors rewrite the counts while the window shows.
    auto panelSink = [&form](int panel) {
        return [&form, panel](const std::string& text) {
            if (form.Visible()) form.SetStatusText(panel, QString::fromStdString(text));
        };
    };
    SetElementCountSink(panelSink(1));
    SetQueueCountSink(panelSink(2));
    ElementRegistriesStartUp();
    form.SetCountReader([](int& elements, int& queues) {
        // Before the registries start there is nothing to count: the reader returns false and
        // leaves both outputs untouched.
        if (!ElementRegistriesStarted()) return false;
        elements = AllElements().Length();
        queues = QueueCount();
        return true;
    });
    Trace().TraceEnabled = true;
    Trace().OutputName.clear();
    Trace().OutputToFile = false;
    Callback().LastStatusTime = 0.0;
    Callback().StatusInterval = 1.0;
}

void LibraryShutDown() {
    // Clearing runWindow below makes MainForm() null, so a second call ends here.
    if (MainForm() == nullptr) return;
    if (KernelStarted()) {
        InstallEventCallback(nullptr);
        SetEventCallback(nullptr);
    }
    CurrentLibrary().runWindow = nullptr; // the window goes after this
    SetTracePane(nullptr);
    SetElementCountSink({});
    SetQueueCountSink({});
    ElementRegistriesShutDown();
    Trace().OutputName.clear();
    Trace().OutputToFile = false;
}

TOrvekForm* MainForm() {
    // A question: without a library (before or after the program) there is no main window.
    const Library* library = Library::Current();
    return library ? dynamic_cast<TOrvekForm*>(library->runWindow) : nullptr;
}

std::string ModelNameFromProgramFile(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Cuts any three-character extension: "/opt/Halvo.exe" becomes "halvo.exe", then "halvo". A
    // bare ".exe" has only four characters and stays whole.
    if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
    return name;
}

void SetModelCaption(const std::string& name) {
    const std::string model =
        name.empty() ? ModelNameFromProgramFile(QCoreApplication::applicationFilePath().toStdString()) : name;
    // The kernel's model name and the window title are set independently, so either may be absent.
    if (KernelStarted()) SetModelName(model);
    if (TOrvekForm* form = MainForm())
        form->setWindowTitle(QString::fromStdString(std::string(VersionText) + " Orvek: " + model));
}

} // namespace orvek
