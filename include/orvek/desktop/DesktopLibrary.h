#pragma once
// The library's start-up and shut-down in the desktop program: the main window, the
// per-event callback, the trace target, the caption that names the model.

#include <string>

namespace orvek {

class TOrvekForm;

inline constexpr const char* VersionText = "V1.00.5";

// Sets the current library up around the main window `form` (made, not shown yet): the
// per-event callback, the trace pane, tracing and step mode off, the caption, the registries
// of elements and queues with the status-bar counts. Needs the kernel and a QApplication.
void LibraryStartUp(TOrvekForm& form);
// Releases the registries and the library's settings; the kernel and the window stay.
void LibraryShutDown();
// The main window between start-up and shut-down, else nullptr: the window the current
// library's callback shows through.
TOrvekForm* MainForm();

// Names the model (kernel model name and window caption "V1.00.5 Orvek: " + name); an
// empty name takes the program file's name.
void SetModelCaption(const std::string& name);
// The program file's name without its folder, in lower case, without a four-character
// extension such as ".exe" (a name without one is kept whole).
std::string ModelNameFromProgramFile(const std::string& path);

} // namespace orvek
