#include <orvek/library/ElementRegistries.h>

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Temporarily.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/ElementClasses.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekQueue.h>
#include "kernel/ModelError.h"
#include "library/RegistryState.h"

#include <memory>
#include <optional>

namespace orvek {

namespace {

void Show(const std::function<void(const std::string&)>& sink, const std::string& text) {
    if (sink) CallOnMainStack([&] { sink(text); });
}

} // namespace

// Without a library there are no registries: nothing is made to answer these, nor the
// counts below (an element or a queue that goes after its program asks them too).
OrvekQueue* QueueRegistry::AllElements() {
    const Library* library = Library::Current();
    return library ? library->allElements.get() : nullptr;
}
OrvekQueue* QueueRegistry::Claimers() {
    const Library* library = Library::Current();
    return library ? library->claimers.get() : nullptr;
}
TQueueLink* QueueRegistry::Ring() {
    const Library* library = Library::Current();
    return library ? library->ring.get() : nullptr;
}

void QueueRegistry::RequireStarted(const char* what) {
    if (Ring()) return;
    ModelError(ModelErrorId::RegistriesNotStarted, {what});
}

void QueueRegistry::ShowElementCount() {
    const Library* library = Library::Current();
    // Made only for a sink that shows it: every element's creation and destruction comes here.
    if (library && library->allElements && library->elementCountSink)
        Show(library->elementCountSink, "Elements: " + std::to_string(library->allElements->Length()));
}

void QueueRegistry::ChangeQueueCount(int delta) {
    Library* state = Library::Current();
    if (state == nullptr) return;
    state->queueCount += delta;
    Show(state->queueCountSink, "Queues: " + std::to_string(state->queueCount));
}

TQueueLink* QueueRegistry::LinkInto(OrvekQueue* queue) {
    return new TQueueLink(queue, Ring());
}

void QueueRegistry::Detach(OrvekQueue* queue) {
    queue->link_.reset();
    queue->counted_ = false;
}

std::unique_ptr<TQueueLink> QueueRegistry::MakeRing() {
    return std::unique_ptr<TQueueLink>(new TQueueLink());
}

std::unique_ptr<OrvekQueue> QueueRegistry::MakeLibraryQueue(const std::string& name, bool claimers) {
    std::unique_ptr<OrvekQueue> queue(new OrvekQueue(name, OrvekQueue::LibraryQueueTag{}));
    queue->claimers_ = claimers;
    return queue;
}

void ElementRegistriesStartUp() {
    RequireKernelFor("ElementRegistriesStartUp");
    Library& state = CurrentLibrary("ElementRegistriesStartUp");
    if (state.ring) ElementRegistriesShutDown();
    state.classes.Clear();
    state.ring = QueueRegistry::MakeRing();
    state.queueCount = 0;
    Show(state.queueCountSink, "Queues: 0");

    // The library queues are made untraced, and the start-up leaves tracing enabled.
    Trace().TraceEnabled = false;
    state.allElements = QueueRegistry::MakeLibraryQueue("Elements");
    state.claimers = QueueRegistry::MakeLibraryQueue("Claimers", true);
    Trace().TraceEnabled = true;
}

// Taking down needs no kernel: nothing is traced without one.
void ElementRegistriesShutDown() {
    Library* current = Library::Current();
    if (current == nullptr || !current->ring) return;
    Library& state = *current;
    while (state.ring->Next() != state.ring.get())
        QueueRegistry::Detach(state.ring->Next()->Queue());
    {
        std::optional<Temporarily<bool>> quiet;
        if (KernelStarted()) quiet.emplace(Trace().TraceEnabled, false);
        // Neither queue may be seen as a registry while it goes.
        std::unique_ptr<OrvekQueue> claimers = std::move(state.claimers);
        std::unique_ptr<OrvekQueue> allElements = std::move(state.allElements);
        claimers.reset();
        allElements.reset();
    }
    state.ring.reset();
    state.queueCount = 0;
    state.classes.Clear();
}

bool ElementRegistriesStarted() {
    return QueueRegistry::Ring() != nullptr;
}

const TQueueLink& QueueRing() {
    QueueRegistry::RequireStarted("QueueRing");
    return *QueueRegistry::Ring();
}

std::int32_t QueueCount() {
    return CurrentLibrary("QueueCount").queueCount;
}

OrvekQueue& AllElements() {
    QueueRegistry::RequireStarted("AllElements");
    return *QueueRegistry::AllElements();
}

OrvekQueue& Claimers() {
    QueueRegistry::RequireStarted("Claimers");
    return *QueueRegistry::Claimers();
}

// Taking a sink away needs no library; setting one does.
void SetElementCountSink(std::function<void(const std::string&)> sink) {
    if (sink || Library::Current() != nullptr)
        CurrentLibrary("SetElementCountSink").elementCountSink = std::move(sink);
}
void SetQueueCountSink(std::function<void(const std::string&)> sink) {
    if (sink || Library::Current() != nullptr)
        CurrentLibrary("SetQueueCountSink").queueCountSink = std::move(sink);
}

} // namespace orvek
