#pragma once
// The library: the registry of element classes (names), the registries of all elements and
// of all queues with their counts, and the per-event callback's settings. One Library
// object per program, current while it lives (made by the program's root, or on first use
// by the free functions when the program made none, which needs the program's kernel); the
// library's free functions act on the current one.

#include <orvek/kernel/Nested.h>
#include <orvek/library/ElementClasses.h>
#include <orvek/library/EventCallback.h>
#include <orvek/library/QueueLinks.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvek {

class OrvekQueue;
class OrvekResource;

// A new library becomes the current one; the one it replaces is current again when it goes.
class Library : public Nested<Library> {
public:
    Library();
    // Takes the registries down if they are up.
    ~Library();

    ElementClassRegistry classes;
    // The registries, from ElementRegistriesStartUp to ElementRegistriesShutDown.
    std::unique_ptr<TQueueLink> ring;
    std::unique_ptr<OrvekQueue> allElements;
    std::unique_ptr<OrvekQueue> claimers;
    std::int32_t queueCount = 0;
    std::function<void(const std::string&)> elementCountSink;
    std::function<void(const std::string&)> queueCountSink;
    // The per-event callback.
    CallbackSettings callback;
    RunWindow* runWindow = nullptr;
    // A process has been told that interrupting itself does nothing (once per program).
    bool selfInterruptWarned = false;
    // The resources made while this library was current (a resource that outlives it is
    // told so when it goes).
    std::vector<OrvekResource*> resources;
};

// The current library. A program without a Library of its own gets one on first use, which
// needs a kernel: before any program, `call` ends as a fatal model error (no kernel).
Library& CurrentLibrary(const char* call = "CurrentLibrary");

// The model's time zero has become a coordinating server's time: every time the current
// library holds (the queues' statistics and entry times, the resources' statistics, the
// elements' creation times) moves later by `by`, as the kernel's notices did, so that the
// statistics start at the greeting.
void ShiftModelTimes(double by);

} // namespace orvek
