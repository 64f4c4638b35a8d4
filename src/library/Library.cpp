#include "library/Library.h"

#include "library/ElementRegistries.h"
#include "library/OrvekQueue.h"

namespace orvek {
namespace {

Library* current = nullptr;

// The library of a program that made none of its own, made on first use. Deliberately never
// destroyed: a model's static elements and queues may go after main returns, and they still
// leave the registries then.
Library& MadeOnFirstUse() {
    static auto* made = new Library();
    return *made;
}

} // namespace

Library::Library() : replaced_(current) {
    current = this;
}

Library::~Library() {
    ElementRegistriesShutDown();
    current = replaced_;
}

Library& CurrentLibrary() {
    return current ? *current : MadeOnFirstUse();
}

} // namespace orvek
