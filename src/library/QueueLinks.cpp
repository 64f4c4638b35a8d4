#include "library/QueueLinks.h"

#include <new>

namespace orvek {
namespace {

// Memberships freed and not yet used again. A model moves its elements through queues all
// the time, and taking a node off this list costs a fraction of the general allocator's
// work for one fixed size. The list is bounded, so that a model that once held many
// elements in queues gives their memory back. AddressSanitizer sees every node on its own.
class FreeNodes {
public:
    ~FreeNodes() {
        while (first_ != nullptr)
            ::operator delete(Pop());
    }
    void* Take(std::size_t size) { return first_ != nullptr ? Pop() : ::operator new(size); }
    void Give(void* memory) noexcept {
        if (count_ == Kept) {
            ::operator delete(memory);
            return;
        }
        first_ = new (memory) Slot{first_};
        ++count_;
    }

private:
    struct Slot {
        Slot* next;
    };
    static constexpr std::size_t Kept = 1 << 16;

    void* Pop() {
        Slot* slot = first_;
        first_ = slot->next;
        --count_;
        return slot;
    }

    Slot* first_ = nullptr;
    std::size_t count_ = 0;
};

#if defined(ORVEK_ASAN)
constexpr bool KeepFreedNodes = false;
#else
constexpr bool KeepFreedNodes = true;
#endif

// One list per thread: simulations on different threads never share a node.
thread_local FreeNodes freeNodes;

} // namespace

void* TNode::operator new(std::size_t size) {
    return KeepFreedNodes ? freeNodes.Take(size) : ::operator new(size);
}

void TNode::operator delete(void* memory) noexcept {
    if (KeepFreedNodes)
        freeNodes.Give(memory);
    else
        ::operator delete(memory);
}

TNode::TNode(OrvekQueue* queue) : queue_(queue), next_(this), prev_(this) {}

TNode::TNode(OrvekElement* element) : element_(element), nextMembership_(this), prevMembership_(this) {}

TNode::TNode(OrvekElement* element, OrvekQueue* queue, double entryTime)
    : element_(element), queue_(queue), entryTime_(entryTime) {}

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
