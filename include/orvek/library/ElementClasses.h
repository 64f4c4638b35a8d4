#pragma once
// The registry of element names: elements made with one base name and one process body are
// numbered (Ship, Ship2, Ship3, ...), so that every element has a name of its own.

#include <orvek/kernel/OrvekProcessElement.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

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
    std::int64_t Created = 0; // elements made so far (a long run makes more than 2^31 ships)
    std::string Name;         // the base name, trimmed
    ProcessBody ProcessAddress;
    const TElementClass* Next = nullptr;
};

// The records in order of first use, and an index on them: a model that gives every element
// a base name of its own still finds its record without walking the whole list. Part of
// the Library object.
class ElementClassRegistry {
public:
    std::string NextName(std::string_view name, ProcessBody body);
    const TElementClass* First() const { return records_.empty() ? nullptr : &records_.front(); }
    void Clear();

private:
    struct Key {
        std::string name;
        ProcessBody body;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::deque<TElementClass> records_;
    std::unordered_map<Key, TElementClass*, KeyHash> index_;
    // The record of the last name asked for, and that name as given: a model makes most of
    // its elements one class after another (ship after ship), which then need no trimming
    // nor hashing of the name.
    TElementClass* last_ = nullptr;
    std::string lastName_;
};

// The next name for an element made with `name` and `body`: the trimmed name for the
// first, then the name followed by the count (no separator).
std::string NumberedElementName(std::string_view name, ProcessBody body);

// The first record of the registry (nullptr while it is empty); records follow through Next.
const TElementClass* FirstElementClass();

} // namespace orvek
