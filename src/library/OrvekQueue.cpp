/*
 * Keeps elements in a circular list of nodes around the sentinel head_, with statistics of length
 * and waiting time. The methods that add an element differ in the position they hand to Insert,
 * while Remove does the full departure. A node is also linked into a ring of its element's
 * memberships, and FindMembership searches that ring. Insert and Remove bring the average length
 * up to date before the length changes, because the old length is weighted by the time it lasted.
 * The argument checks rely on ModelError not returning.
 */
#include <orvek/library/OrvekQueue.h>

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/OrvekElement.h>
#include "kernel/ModelError.h"
#include "library/RegistryState.h"

namespace orvek {

OrvekQueue::OrvekQueue(std::string name) : minWaitingTime_(Never) {
    RequireKernelFor("Create");
    QueueRegistry::RequireStarted("Create");
    name_ = std::move(name);
    TraceQueue(name_, "created");
    // counted_ remembers whether this queue was added to the count, so that the destructor takes
    // off only what was put on.
    if (Trace().TraceEnabled) {
        counted_ = true;
        QueueRegistry::ChangeQueueCount(+1);
    }
    link_.reset(QueueRegistry::LinkInto(this));
    lastChange_ = Now();
    ResetStatistics();
}

// Library queues are made while the registries start, so this constructor does not require them
// started, and it neither links the queue into the ring nor counts it.
OrvekQueue::OrvekQueue(std::string name, LibraryQueueTag) : name_(std::move(name)), minWaitingTime_(Never) {
    lastChange_ = Now();
    ResetStatistics();
}

OrvekQueue::~OrvekQueue() {
    // Deleting a node has to unlink it, or this loop would not end. No departures are recorded.
    while (head_.next_ != &head_)
        delete head_.next_;
    link_.reset();
    TraceQueue(name_, "destroyed");
    if (counted_) QueueRegistry::ChangeQueueCount(-1);
}

// Unlike Remove, this reads no clock and leaves the average length and the waiting times alone, so
// it also works once the kernel is gone.
void OrvekQueue::ReleaseMembership(TNode* node) {
    if (claimers_) node->element_->claiming_ = false;
    delete node;
    --length_;
    if (length_ < minLength_) minLength_ = length_;
}

void OrvekQueue::TraceQueue(const std::string& name, const std::string& text) const {
    if (Tracing()) WriteElementTrace(ClockText12(Now()), name, text, NoTime);
}

void OrvekQueue::NilArgument(const char* operation, const char* what) const {
    ModelError(ModelErrorId::NilArgument, {operation, what, name_});
}

// Walks the element's memberships instead of the queue's members, so the cost depends on how many
// queues the element is in, not on the length of this one.
TNode* OrvekQueue::FindMembership(const OrvekElement* e) const {
    const TNode* sentinel = &e->memberships_;
    for (TNode* node = sentinel->nextMembership_; node != sentinel; node = node->nextMembership_)
        if (node->queue_ == this) return node;
    return nullptr;
}

double OrvekQueue::AvgLengthUntilNow() const {
    const double now = Now();
    if (now <= statisticsStart_ || now <= lastChange_) return avgLength_;
    // With statistics from 0, an average of 1 up to the last change at 4 and a length of 3 since,
    // the result at 10 is (6 * 3 + 4 * 1) / 10 = 2.2.
    return ((now - lastChange_) * length_ + (lastChange_ - statisticsStart_) * avgLength_) / (now - statisticsStart_);
}

void OrvekQueue::UpdateAverageLength() {
    const double t = Now();
    // No time has passed at the start of the statistics, and the division would be by zero.
    if (t != statisticsStart_)
        avgLength_ = ((t - lastChange_) * length_ + (lastChange_ - statisticsStart_) * avgLength_) /
                     (t - statisticsStart_);
    lastChange_ = t;
}

// `position` gives the node before which the new membership goes; it is asked after the
// length has grown, as the order function of AddSorted may look at the queue. `traceText`
// makes the trace line's text, only when it is written.
template <class Position, class TraceText>
void OrvekQueue::Insert(OrvekElement* e, Position position, TraceText traceText) {
    UpdateAverageLength();
    auto* node = new TNode(e, this, Now());
    if (claimers_) e->claiming_ = true;
    ++length_;
    node->InsertBefore(position());
    node->AddMembership(&e->memberships_);
    if (Tracing()) TraceQueue(e->Name, traceText());
    if (length_ > maxLength_) maxLength_ = length_;
}

void OrvekQueue::AddToTail(OrvekElement* e) {
    if (!e) NilArgument("AddToTail", "the element");
    // Before the sentinel is the tail; in an empty queue it is the head as well.
    Insert(
        e, [this] { return &head_; }, [this] { return "to tail of " + name_; });
}

void OrvekQueue::AddToHead(OrvekElement* e) {
    if (!e) NilArgument("AddToHead", "the element");
    Insert(
        e, [this] { return head_.next_; }, [this] { return "to head of " + name_; });
}

void OrvekQueue::AddSorted(OrvekElement* e, TElementOrder order) {
    if (!e) NilArgument("AddSorted", "the element");
    // Refused even where an empty queue would not call it: the fault shows on the first run.
    if (!order) NilArgument("AddSorted", "the order function");
    Insert(
        e,
        [&] {
            // The new element goes before the first member for which order is true. With a strict
            // "less than", a new 3 among 1, 3, 3, 5 lands after both 3s, so equals keep their
            // order of arrival.
            TNode* member = head_.next_;
            // The new node is not linked yet, so the walk sees only the members before it.
            while (member != &head_ && !order(e, member->element_))
                member = member->next_;
            return member;
        },
        [this] { return "to sort of " + name_; });
}

void OrvekQueue::AddBefore(OrvekElement* e, OrvekElement* beforeComp) {
    if (!e) NilArgument("AddBefore", "the element");
    if (!beforeComp) NilArgument("AddBefore", "BeforeComp");
    // Looked up before Insert, so that a failure leaves the queue and its statistics untouched.
    TNode* comp = FindMembership(beforeComp);
    if (!comp) ModelError(ModelErrorId::BeforeCompNotInQueue, {beforeComp->Name, name_});
    Insert(
        e, [comp] { return comp; }, [&] { return " put before " + beforeComp->Name + " in " + name_; });
}

void OrvekQueue::AddAfter(OrvekElement* e, OrvekElement* afterComp) {
    if (!e) NilArgument("AddAfter", "the element");
    if (!afterComp) NilArgument("AddAfter", "AfterComp");
    TNode* comp = FindMembership(afterComp);
    if (!comp) ModelError(ModelErrorId::AfterCompNotInQueue, {afterComp->Name, name_});
    // After the last member, next_ is the sentinel, and the element becomes the new tail.
    Insert(
        e, [comp] { return comp->next_; }, [&] { return " put after " + afterComp->Name + " in " + name_; });
}

void OrvekQueue::Remove(OrvekElement* e) {
    if (!e) NilArgument("Remove", "the element");
    TNode* node = FindMembership(e);
    if (!node) ModelError(ModelErrorId::CannotBeRemoved, {e->Name, name_});
    if (claimers_) e->claiming_ = false;
    UpdateAverageLength();
    const double now = Now();
    const double waited = now - node->entryTime_;
    // The sum is rebuilt from the average while totalPassed_ is still the old count: 3 departures
    // averaging 4 and a wait of 8 give 20, and 20 / 4 makes the new average 5.
    const double sum = static_cast<double>(totalPassed_) * avgWaitingTime_ + waited;
    if (waited < minWaitingTime_) minWaitingTime_ = waited;
    if (waited > maxWaitingTime_) maxWaitingTime_ = waited;
    ++totalPassed_;
    avgWaitingTime_ = sum / static_cast<double>(totalPassed_);
    if (now == node->entryTime_) ++directCount_;
    delete node;
    --length_;
    if (Tracing()) TraceQueue(e->Name, "out of " + name_);
    if (length_ < minLength_) minLength_ = length_;
}

OrvekElement* OrvekQueue::FirstElement() const {
    // In an empty queue this is the sentinel's element_, which must be null: Clear stops on it.
    return head_.next_->element_;
}
OrvekElement* OrvekQueue::LastElement() const {
    return head_.prev_->element_;
}

OrvekElement* OrvekQueue::Successor(OrvekElement* e) const {
    if (!e) NilArgument("Successor", "the element");
    const TNode* node = FindMembership(e);
    if (!node) ModelError(ModelErrorId::SuccessorNotInQueue, {e->Name, name_});
    return node->next_->element_;
}

OrvekElement* OrvekQueue::Predecessor(OrvekElement* e) const {
    if (!e) NilArgument("Predecessor", "the element");
    const TNode* node = FindMembership(e);
    if (!node) ModelError(ModelErrorId::PredecessorNotInQueue, {e->Name, name_});
    return node->prev_->element_;
}

bool OrvekQueue::Contains(const OrvekElement* e) const {
    return e != nullptr && FindMembership(e) != nullptr;
}

// All stored moments move by the same amount, so the spans between them stay as they were;
// averages and waiting times are durations and need no shift.
void OrvekQueue::ShiftTimes(double by) {
    statisticsStart_ += by;
    lastChange_ += by;
    for (TNode* node = head_.next_; node != &head_; node = node->next_)
        node->entryTime_ += by;
}

void OrvekQueue::ResetStatistics() {
    // The average must start at the current length, as lastChange_ is not reset and may lie before
    // the new start. With a last change at 4, a reset at 10 and a length of 3, the result at 12 is
    // (8 * 3 - 6 * 3) / 2 = 3.
    avgLength_ = length_;
    minLength_ = length_;
    maxLength_ = length_;
    avgWaitingTime_ = 0;
    minWaitingTime_ = Never;
    maxWaitingTime_ = 0;
    directCount_ = 0;
    totalPassed_ = 0;
    statisticsStart_ = Now();
}

// The elements stay in this queue too. They enter the copy in the same order, but with the present
// time as entry time, so their waiting there starts anew.
std::unique_ptr<OrvekQueue> OrvekQueue::Copy() const {
    auto copy = std::make_unique<OrvekQueue>("Copy_" + name_);
    for (const TNode* node = head_.next_; node != &head_; node = node->next_)
        node->element_->EnterQueue(*copy);
    return copy;
}

// Each element leaves through Remove and so counts as a departure in the statistics.
void OrvekQueue::Clear() {
    while (OrvekElement* first = FirstElement())
        Remove(first);
}

std::unique_ptr<OrvekQueue> OrvekQueue::Move() {
    // Copied first, since Clear leaves nothing to copy.
    auto copy = Copy();
    Clear();
    return copy;
}

} // namespace orvek
