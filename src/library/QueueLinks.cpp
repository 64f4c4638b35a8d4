/*
 * Keeps queue membership in circular doubly linked lists. A membership node can sit in two at
 * once: its queue's ring, in queue order, and its element's ring of memberships. Sentinel nodes
 * link to themselves, so inserting needs no special case for an empty ring. Node memory comes from
 * a per-thread list of freed blocks and returns there.
 */
#include <orvek/library/QueueLinks.h>

#include "kernel/BlockCache.h"

namespace orvek {
namespace {

// Memberships freed and not used again yet (see BlockCache.h).
thread_local BlockList freedNodes(1 << 16);

} // namespace

void* TNode::operator new(std::size_t size) {
    return freedNodes.Take(size);
}

void TNode::operator delete(void* memory) noexcept {
    freedNodes.Give(memory);
}

TNode::TNode(OrvekQueue* queue) : queue_(queue), next_(this), prev_(this) {}

TNode::TNode(OrvekElement* element) : element_(element), nextMembership_(this), prevMembership_(this) {}

TNode::TNode(OrvekElement* element, OrvekQueue* queue, double entryTime)
    : element_(element), queue_(queue), entryTime_(entryTime) {}

// Before the queue's sentinel means last in the queue. other->prev_ is overwritten last, because
// the two lines above still need the old neighbour.
void TNode::InsertBefore(TNode* other) {
    next_ = other;
    prev_ = other->prev_;
    other->prev_->next_ = this;
    other->prev_ = this;
}

void TNode::InsertAfter(TNode* other) {
    InsertBefore(other->next_);
}

void TNode::AddMembership(TNode* sentinel) {
    nextMembership_ = sentinel;
    prevMembership_ = sentinel->prevMembership_;
    sentinel->prevMembership_->nextMembership_ = this;
    sentinel->prevMembership_ = this;
}

// Null links mark a ring as left, so a second call changes nothing.
void TNode::Unlink() {
    if (nextMembership_) {
        nextMembership_->prevMembership_ = prevMembership_;
        prevMembership_->nextMembership_ = nextMembership_;
        nextMembership_ = prevMembership_ = nullptr;
    }
    if (next_) {
        next_->prev_ = prev_;
        prev_->next_ = next_;
        next_ = prev_ = nullptr;
    }
}

TQueueLink::TQueueLink() = default;

TQueueLink::TQueueLink(OrvekQueue* queue, TQueueLink* ring) : queue_(queue), next_(ring), prev_(ring->prev_) {
    ring->prev_->next_ = this;
    ring->prev_ = this;
}

TQueueLink::~TQueueLink() {
    next_->prev_ = prev_;
    prev_->next_ = next_;
}

} // namespace orvek
