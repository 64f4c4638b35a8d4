#include <orvek/library/Library.h>

#include <orvek/library/ElementRegistries.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>
#include <orvek/library/OrvekResource.h>
#include "kernel/ModelError.h"

#include <initializer_list>

namespace orvek {
namespace {

// The library of a program that made none of its own, made on first use while a kernel
// lives; current from then on. Deliberately never destroyed: a model's static elements and
// queues may go after main returns, and they still leave the registries then.
Library& MadeOnFirstUse() {
    static auto* made = new Library();
    return *made;
}

} // namespace

Library::Library() = default;

Library::~Library() {
    const auto current = CurrentWhileHere(); // its own registries, whatever is current now
    ElementRegistriesShutDown();
    for (OrvekResource* resource : resources)
        resource->library_ = nullptr;
}

void ShiftModelTimes(double by) {
    Library& library = CurrentLibrary("ShiftModelTimes");
    if (library.ring) {
        for (TQueueLink* link = library.ring->Next(); link != library.ring.get(); link = link->Next())
            link->Queue()->ShiftTimes(by);
    }
    for (OrvekQueue* own : {library.allElements.get(), library.claimers.get()}) {
        if (own != nullptr) own->ShiftTimes(by);
    }
    if (library.allElements) {
        for (OrvekElement* e = library.allElements->FirstElement(); e != nullptr; e = library.allElements->Successor(e))
            e->CreationTime += by;
    }
    for (OrvekResource* resource : library.resources)
        resource->ShiftTimes(by);
}

Library& CurrentLibrary(const char* call) {
    if (Library* current = Library::Current()) [[likely]]
        return *current;
    // Made before any program, it would hold what the program's own library (made a moment
    // later) never sees.
    RequireKernelFor(call);
    return MadeOnFirstUse();
}

} // namespace orvek
