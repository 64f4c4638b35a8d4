#pragma once
// The registries' state as the element and queue code sees it (library-internal).

#include <memory>
#include <string>

namespace orvek {

class OrvekQueue;
class TQueueLink;

struct QueueRegistry {
    // nullptr outside the registries' start-up and shut-down.
    static OrvekQueue* AllElements();
    static OrvekQueue* Claimers();
    static TQueueLink* Ring();

    // Ends the program when `what` (an operation) is used outside the registries' lifetime.
    static void RequireStarted(const char* what);
    static void ShowElementCount();
    static void ChangeQueueCount(int delta);
    static TQueueLink* LinkInto(OrvekQueue* queue); // a new link at the end of the ring
    static void Detach(OrvekQueue* queue);          // out of the ring and the count
    static std::unique_ptr<TQueueLink> MakeRing();
    static std::unique_ptr<OrvekQueue> MakeLibraryQueue(const std::string& name, bool claimers = false);
};

} // namespace orvek
