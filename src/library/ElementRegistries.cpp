#include "library/ElementRegistries.h"

#include "kernel/Dispatcher.h"
#include "kernel/ModelError.h"
#include "kernel/Trace.h"
#include "library/ElementClasses.h"
#include "library/OrvekQueue.h"
#include "library/RegistryState.h"

#include <memory>

namespace orvek {

OrvekQueue* QueueRegistry::allElements = nullptr;
OrvekQueue* QueueRegistry::claimers = nullptr;
TQueueLink* QueueRegistry::ring = nullptr;

namespace {

struct Registries {
    std::unique_ptr<TQueueLink> ringSentinel;
    std::unique_ptr<OrvekQueue> allElementsQueue;
    std::unique_ptr<OrvekQueue> claimersQueue;
    std::int32_t queueCount = 0;
    std::function<void(const std::string&)> elementCountSink;
    std::function<void(const std::string&)> queueCountSink;
};

// Deliberately never destroyed: a model's static elements and queues may go after main
// returns, before or after this file's objects, and they still leave AllElements and the
// ring and change the counts then. Without ElementRegistriesShutDown the library queues
// live to the very end.
Registries& State() {
    static auto* state = new Registries();
    return *state;
}

void Show(const std::function<void(const std::string&)>& sink, const std::string& text) {
    if (sink) CallOnMainStack([&] { sink(text); });
}

// Sets TraceEnabled for the lifetime of the object, then restores it.
class TraceEnabledAs {
public:
    explicit TraceEnabledAs(bool value) : saved_(Trace().TraceEnabled) { Trace().TraceEnabled = value; }
    ~TraceEnabledAs() { Trace().TraceEnabled = saved_; }
    TraceEnabledAs(const TraceEnabledAs&) = delete;
    TraceEnabledAs& operator=(const TraceEnabledAs&) = delete;

private:
    bool saved_;
};

} // namespace

void QueueRegistry::RequireStarted(const std::string& what) {
    if (ring) return;
    ModelError("Error(" + what + "): the element and queue registries are not started " +
               "(ElementRegistriesStartUp)");
}

void QueueRegistry::ShowElementCount() {
    if (allElements) Show(State().elementCountSink, "Elements: " + std::to_string(allElements->Length()));
}

void QueueRegistry::ChangeQueueCount(int delta) {
    Registries& state = State();
    state.queueCount += delta;
    Show(state.queueCountSink, "Queues: " + std::to_string(state.queueCount));
}

TQueueLink* QueueRegistry::LinkInto(OrvekQueue* queue) {
    return new TQueueLink(queue, ring);
}

void QueueRegistry::Detach(OrvekQueue* queue) {
    queue->link_.reset();
    queue->counted_ = false;
}

std::unique_ptr<TQueueLink> QueueRegistry::MakeRing() {
    return std::unique_ptr<TQueueLink>(new TQueueLink());
}

std::unique_ptr<OrvekQueue> QueueRegistry::MakeLibraryQueue(const std::string& name) {
    return std::unique_ptr<OrvekQueue>(new OrvekQueue(name, OrvekQueue::LibraryQueueTag{}));
}

void ElementRegistriesStartUp() {
    if (QueueRegistry::ring) ElementRegistriesShutDown();
    Registries& state = State();
    ClearElementClasses();
    state.ringSentinel = QueueRegistry::MakeRing();
    QueueRegistry::ring = state.ringSentinel.get();
    state.queueCount = 0;
    Show(state.queueCountSink, "Queues: 0");

    Trace().TraceEnabled = false;
    state.allElementsQueue = QueueRegistry::MakeLibraryQueue("Elements");
    state.claimersQueue = QueueRegistry::MakeLibraryQueue("Claimers");
    QueueRegistry::allElements = state.allElementsQueue.get();
    QueueRegistry::claimers = state.claimersQueue.get();
    Trace().TraceEnabled = true;
}

void ElementRegistriesShutDown() {
    if (!QueueRegistry::ring) return;
    Registries& state = State();
    while (state.ringSentinel->Next() != state.ringSentinel.get())
        QueueRegistry::Detach(state.ringSentinel->Next()->Queue());
    {
        TraceEnabledAs quiet(false);
        QueueRegistry::allElements = nullptr;
        QueueRegistry::claimers = nullptr;
        state.claimersQueue.reset();
        state.allElementsQueue.reset();
    }
    QueueRegistry::ring = nullptr;
    state.ringSentinel.reset();
    state.queueCount = 0;
    ClearElementClasses();
}

bool ElementRegistriesStarted() {
    return QueueRegistry::ring != nullptr;
}

const TQueueLink& QueueRing() {
    QueueRegistry::RequireStarted("QueueRing");
    return *QueueRegistry::ring;
}

std::int32_t QueueCount() {
    return State().queueCount;
}

OrvekQueue& AllElements() {
    QueueRegistry::RequireStarted("AllElements");
    return *QueueRegistry::allElements;
}

OrvekQueue& Claimers() {
    QueueRegistry::RequireStarted("Claimers");
    return *QueueRegistry::claimers;
}

void SetElementCountSink(std::function<void(const std::string&)> sink) {
    State().elementCountSink = std::move(sink);
}
void SetQueueCountSink(std::function<void(const std::string&)> sink) {
    State().queueCountSink = std::move(sink);
}

} // namespace orvek
