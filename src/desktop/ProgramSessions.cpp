/*
 * Ties set-up and tear-down to object lifetimes: constructors install the host, socket transport,
 * main form, views, figure window and model start-up, and destructors withdraw what was
 * registered. The views and collections sessions keep a reference to the form and give it
 * callbacks that capture the session, so the form must outlive both.
 */
#include <orvek/desktop/ProgramSessions.h>

#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include "desktop/TModelSocket.h"
#include "figures/CollectionForm.h"
#include "figures/GraphicsForm.h"

#include <QMenuBar>

namespace orvek {

// The host comes before the library, so it asks for the main window when it waits.
HostSession::HostSession()
    : host_([] {
          const TOrvekForm* form = MainForm();
          // With no main form yet, the answer is false, meaning not closed.
          return form && form->Closed();
      }) {
    SetHost(&host_);
}
HostSession::~HostSession() {
    SetHost(nullptr);
}

LinkSession::LinkSession() {
    link_.SetTransport(std::make_unique<TModelSocket>(link_));
}

LibrarySession::LibrarySession() : form_(std::make_unique<TOrvekForm>()) {
    LibraryStartUp(*form_);
}
LibrarySession::~LibrarySession() {
    // The body runs before form_ is destroyed, so the library shuts down while its form still
    // exists.
    LibraryShutDown();
}

ViewsSession::ViewsSession(TOrvekForm& form)
    : form_(form), views_([&form] { form.GoInterruptSimulation(); },
                          [&form] {
                              const QMenuBar* menu = form.menuBar();
                              return QRect(menu->mapToGlobal(QPoint(0, 0)), menu->size());
                          }) {
    form_.SetViewCommands([this] { views_.ShowElements(); }, [this] { views_.ShowQueues(); });
}
ViewsSession::~ViewsSession() {
    // Clicks on the status bar test for an empty function, so none reaches views_ once it is gone.
    form_.SetViewCommands({}, {});
}

CollectionsSession::CollectionsSession(TOrvekForm& form, CollectionRegistry& collections)
    : form_(form), window_(std::make_unique<TGraphicsForm>(collections, FigureWindows())) {
    window_->showMinimized();
    // Only a run writes CSV files: closing a program that never ran must not empty the
    // files of an earlier run.
    form_.SetCollectionsCloser([this] { window_->CloseForGood(KernelStarted() && GetRunState() != rsIdle); });
    // Start calls this just before the simulation runs.
    form_.SetCollectionsStarter([this] { window_->BeginRun(); });
}
CollectionsSession::~CollectionsSession() {
    form_.SetCollectionsCloser({});
    form_.SetCollectionsStarter({});
}

ModelSession::ModelSession(const std::function<void()>& startUp, std::function<void()> shutDown)
    : shutDown_(std::move(shutDown)) {
    if (startUp) startUp();
}
ModelSession::~ModelSession() {
    // Calling an empty std::function would throw, here out of a destructor.
    if (shutDown_) shutDown_();
}

} // namespace orvek
