#include <orvek/library/OrvekElement.h>

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Temporarily.h>
#include <orvek/kernel/Trace.h>
#include "kernel/ModelError.h"
#include "library/RegistryState.h"

namespace orvek {

// Both arguments need the program: without a kernel, whichever comes first is the model
// error naming "Create".
OrvekElement::OrvekElement(std::string_view name, ProcessBody body)
    : OrvekProcessElement(NumberedElementName(name, body), ClockFor("Create")) {
    QueueRegistry::RequireStarted("Create");
    {
        // The entry into the registry of all elements is not traced.
        Temporarily quiet(Trace().TraceEnabled, false);
        QueueRegistry::AllElements()->AddToTail(this);
    }
    QueueRegistry::ShowElementCount();
    TraceEvent("created");
}

OrvekElement::~OrvekElement() {
    // An element that goes after the kernel (a static one, after main returned) leaves its
    // queues as the members of a queue that goes do: without departures, for no clock
    // counts them.
    if (!KernelStarted()) [[unlikely]] {
        while (memberships_.nextMembership_ != &memberships_)
            memberships_.nextMembership_->queue_->ReleaseMembership(memberships_.nextMembership_);
    }
    // Leave the queues in the order they were entered, each a full departure.
    while (memberships_.nextMembership_ != &memberships_) {
        TNode* first = memberships_.nextMembership_;
        OrvekQueue* queue = first->queue_;
        LeaveQueue(*queue);
        // A queue class whose Remove keeps the element must not hold its destruction up.
        if (memberships_.nextMembership_ == first) queue->OrvekQueue::Remove(this);
    }
    QueueRegistry::ShowElementCount();
}

void OrvekElement::TraceEvent(const char* text, double time) const {
    if (Tracing()) WriteElementTrace(ClockText12(Now()), Name, text, time);
}

void OrvekElement::EnterQueue(OrvekQueue& queue) {
    queue.AddToTail(this);
}
void OrvekElement::EnterQueueInFront(OrvekQueue& queue) {
    queue.AddToHead(this);
}
void OrvekElement::EnterQueueSorted(OrvekQueue& queue, TElementOrder order) {
    queue.AddSorted(this, order);
}
void OrvekElement::LeaveQueue(OrvekQueue& queue) {
    queue.Remove(this);
}
OrvekElement* OrvekElement::Successor(const OrvekQueue& queue) {
    return queue.Successor(this);
}
OrvekElement* OrvekElement::Predecessor(const OrvekQueue& queue) {
    return queue.Predecessor(this);
}
bool OrvekElement::IsInQueue(const OrvekQueue& queue) const {
    return queue.Contains(this);
}

double OrvekElement::QueueTime(const OrvekQueue& queue) const {
    // The time of entry into the registry of all elements is no waiting time of the model's.
    if (&queue != QueueRegistry::AllElements()) {
        for (const TNode* node = memberships_.nextMembership_; node != &memberships_;
             node = node->nextMembership_)
            if (node->queue_ == &queue) return node->entryTime_;
    }
    ModelError(ModelErrorId::NotInQueueForTime, {Name, queue.Name()});
}

std::string StatusToString(TElementStatus status) {
    static const char* const texts[] = {
        "Data", "Claiming", "Passive", "Interrupted", "Scheduled on Time", "Scheduled on State", "Current"};
    return status <= esCurrent ? texts[status] : "";
}

std::string OrvekElement::StatusToString() const {
    return orvek::StatusToString(Status);
}

void OrvekElement::WriteTrace(const std::string& text) const {
    WriteTraceLine(ClockText12(Now()) + " " + Name + " " + text);
}

} // namespace orvek
