#pragma once
// The registry of element names: elements made with one base name and one process body are
// numbered (Ship, Ship2, Ship3, ...), so that every element has a name of its own.

#include "kernel/OrvekProcessElement.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace orvek {

// Which Process implementation an element class runs. It is made from a pointer to the
// class's Process member, `&TShip::Process`: the type of that pointer names the class that
// defines the implementation, so classes that inherit one implementation share it.
class ProcessBody {
public:
    template <class C>
    requires std::derived_from<C, OrvekProcessElement> ProcessBody(void (C::*)()) : id_(typeid(C)) {}

    bool operator==(const ProcessBody&) const = default;
    std::size_t Hash() const { return id_.hash_code(); }

private:
    std::type_index id_;
};

// One base name with one process body, in the order of first use.
struct TElementClass {
    std::int32_t Created = 0; // elements made so far
    std::string Name;         // the base name, trimmed
    ProcessBody ProcessAddress;
    const TElementClass* Next = nullptr;
};

// The next name for an element made with `name` and `body`: the trimmed name for the
// first, then the name followed by the count (no separator).
std::string NumberedElementName(const std::string& name, ProcessBody body);

// The first record of the registry (nullptr while it is empty); records follow through Next.
const TElementClass* FirstElementClass();

// Empties the registry (library start-up and shut-down); numbering starts afresh.
void ClearElementClasses();

} // namespace orvek
