#pragma once
// The one current object of a kind, for owners of a layer's state: the newest one made is
// current until it goes, and then the one it replaced is current again. Objects of a kind
// are made and destroyed in nested order, as scopes are (a program's root, a test's fixture,
// a fresh one for a case of a table test).

namespace orvek {

template <class T> class Nested {
public:
    static T* Current() { return current_; }

protected:
    Nested() : replaced_(current_) { current_ = static_cast<T*>(this); }
    ~Nested() { current_ = replaced_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    T* replaced_;
    static inline T* current_ = nullptr;
};

} // namespace orvek
