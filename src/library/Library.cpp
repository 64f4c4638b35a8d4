#include <orvek/library/Library.h>

#include <orvek/library/ElementRegistries.h>
#include <orvek/library/OrvekQueue.h>

namespace orvek {
namespace {

// The library of a program that made none of its own, made on first use. Deliberately never
// destroyed: a model's static elements and queues may go after main returns, and they still
// leave the registries then.
Library& MadeOnFirstUse() {
    static auto* made = new Library();
    return *made;
}

} // namespace

Library::Library() = default;

Library::~Library() {
    const auto current = CurrentWhileHere(); // its own registries, whatever is current now
    ElementRegistriesShutDown();
}

Library& CurrentLibrary() {
    Library* current = Library::Current();
    return current ? *current : MadeOnFirstUse();
}

} // namespace orvek
