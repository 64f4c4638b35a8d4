#pragma once
// The one current object of a kind, for owners of a layer's state: the newest one made is
// current until it goes. Objects of a kind form a chain in the order they were made; each
// unlinks itself when it goes, so that any order of destruction works: a program replaced
// by a new one in the ordinary C++ way (the new one is made before the old one goes) stays
// current, and the one before the current one is current again when the current one goes.
//
// A kind whose current object must be a plain pointer (the kernel's, read on every event)
// names it with a static member `CurrentSlot()`; the others keep it here.

#include <orvek/kernel/Temporarily.h>

namespace orvek {

template <class T> class Nested {
public:
    static T* Current() { return Slot(); }
    // Makes this object current while the guard lives: for work done on an object that may
    // not be the current one (a destructor's, when a newer object of the kind lives on).
    [[nodiscard]] Temporarily<T*> CurrentWhileHere() { return Temporarily<T*>(Slot(), Self()); }

protected:
    Nested() : replaced_(Slot()) {
        if (replaced_ != nullptr) Link(replaced_).replacer_ = Self();
        Slot() = Self();
    }
    ~Nested() {
        if (replacer_ != nullptr)
            Link(replacer_).replaced_ = replaced_;
        else
            Slot() = replaced_;
        if (replaced_ != nullptr) Link(replaced_).replacer_ = replacer_;
    }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    static T*& Slot() {
        if constexpr (requires { T::CurrentSlot(); })
            return T::CurrentSlot();
        else
            return current_;
    }
    static Nested& Link(T* object) { return *object; }
    T* Self() { return static_cast<T*>(this); }

    T* replaced_;           // made before this one
    T* replacer_ = nullptr; // made after this one, while both live
    static inline T* current_ = nullptr;
};

} // namespace orvek
