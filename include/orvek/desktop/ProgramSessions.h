#pragma once
// The start-up and shut-down pairs of the desktop program, one object each: the constructor
// starts a part, the destructor shuts it down. As members of DesktopProgram they are made
// in the program's start-up order and go in the reverse order without a line of shut-down
// code that could drift out of step with the start-up.

#include <orvek/desktop/DesktopHost.h>
#include <orvek/link/ModelLink.h>
#include <orvek/views/Views.h>

#include <functional>
#include <memory>

namespace orvek {

class CollectionRegistry;
class TGraphicsForm;
class TOrvekForm;

// The desktop host, installed for the kernel's message processing, waits and errors; the
// headless host is back once it goes. Waits give up once the main window has closed.
class HostSession {
public:
    HostSession();
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

private:
    DesktopHost host_;
};

// The link to a coordinating server over a Qt socket, used by a run when the settings name
// a server.
class LinkSession {
public:
    LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    ModelLink& Link() { return link_; }

private:
    ModelLink link_;
};

// The library with its main window (made, not shown), per-event callback and registries.
class LibrarySession {
public:
    LibrarySession();
    ~LibrarySession();
    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;

    TOrvekForm& Form() const { return *form_; }

private:
    std::unique_ptr<TOrvekForm> form_;
};

// The element and queue views behind the main window's status-bar panels: a click there
// interrupts the run and opens a view. The window's commands are taken back before the
// views go, so no click can reach them afterwards.
class ViewsSession {
public:
    explicit ViewsSession(TOrvekForm& form);
    ~ViewsSession();
    ViewsSession(const ViewsSession&) = delete;
    ViewsSession& operator=(const ViewsSession&) = delete;

    ViewSet& Views() { return views_; }

private:
    TOrvekForm& form_;
    ViewSet views_;
};

// The collections window, made minimised before the model creates its collections; the main
// window closes it for good (writing the CSV files) when the program ends. Figure windows
// are made by the collections window as the user or a settings file asks.
class CollectionsSession {
public:
    CollectionsSession(TOrvekForm& form, CollectionRegistry& collections);
    ~CollectionsSession();
    CollectionsSession(const CollectionsSession&) = delete;
    CollectionsSession& operator=(const CollectionsSession&) = delete;

    TGraphicsForm& Window() const { return *window_; }

private:
    TOrvekForm& form_;
    std::unique_ptr<TGraphicsForm> window_;
};

// The model's own start-up and shut-down; either may be empty.
class ModelSession {
public:
    ModelSession(const std::function<void()>& startUp, std::function<void()> shutDown);
    ~ModelSession();
    ModelSession(const ModelSession&) = delete;
    ModelSession& operator=(const ModelSession&) = delete;

private:
    std::function<void()> shutDown_;
};

} // namespace orvek
