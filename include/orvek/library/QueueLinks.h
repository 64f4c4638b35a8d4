#pragma once
// The intrusive links of queues. A TNode is one membership of an element in a queue: it
// stands in the queue's ring of members and in the element's ring of memberships at once,
// so that releasing it takes the element out of the queue and the queue out of the
// element's list in one step. The same type serves as the sentinel of either ring.
// A TQueueLink is a queue's place in the ring of all model queues.

#include <orvek/kernel/KernelTypes.h>

#include <cstddef>

namespace orvek {

class OrvekElement;
class OrvekQueue;

class TNode {
public:
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    ~TNode() { Unlink(); }

    OrvekElement* Element() const { return element_; } // nullptr in a queue's sentinel
    OrvekQueue* Queue() const { return queue_; }       // nullptr in an element's sentinel
    double EntryTime() const { return entryTime_; }    // -1 in a queue's sentinel
    // The queue ring, from the queue's sentinel (Head) towards the tail.
    TNode* Next() const { return next_; }
    TNode* Prev() const { return prev_; }
    // The element's memberships, in the order the element entered the queues.
    TNode* NextMembership() const { return nextMembership_; }
    TNode* PrevMembership() const { return prevMembership_; }

private:
    friend class OrvekQueue;
    friend class OrvekElement;

    // Memberships come and go with every queue entry; freed ones are kept for the next.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory) noexcept;

    explicit TNode(OrvekQueue* queue);                                 // a queue's sentinel
    explicit TNode(OrvekElement* element);                             // an element's sentinel
    TNode(OrvekElement* element, OrvekQueue* queue, double entryTime); // a membership, not linked yet

    void InsertBefore(TNode* other);     // into other's queue ring, directly before it
    void InsertAfter(TNode* other);      // into other's queue ring, directly after it
    void AddMembership(TNode* sentinel); // at the end of an element's membership ring
    void Unlink();                       // out of both rings, where linked

    OrvekElement* element_ = nullptr;
    OrvekQueue* queue_ = nullptr;
    double entryTime_ = NoTime;
    TNode* next_ = nullptr;
    TNode* prev_ = nullptr;
    TNode* nextMembership_ = nullptr;
    TNode* prevMembership_ = nullptr;
};

class TQueueLink {
public:
    TQueueLink(const TQueueLink&) = delete;
    TQueueLink& operator=(const TQueueLink&) = delete;
    ~TQueueLink();

    OrvekQueue* Queue() const { return queue_; } // nullptr in the ring's sentinel
    TQueueLink* Next() const { return next_; }
    TQueueLink* Prev() const { return prev_; }

private:
    friend class OrvekQueue;
    friend struct QueueRegistry;

    TQueueLink();                                    // a ring's sentinel
    TQueueLink(OrvekQueue* queue, TQueueLink* ring); // appended at the end of `ring`

    OrvekQueue* queue_ = nullptr;
    TQueueLink* next_ = this;
    TQueueLink* prev_ = this;
};

} // namespace orvek
