#pragma once
// A temporary switch: sets a variable for the lifetime of the guard and puts the old value
// back when the guard goes, however the scope is left.
//
//     Temporarily quiet(Trace().TraceEnabled, false);

#include <type_traits>
#include <utility>

namespace orvek {

template <class T> class Temporarily {
public:
    Temporarily(T& place, std::type_identity_t<T> value)
        : place_(place), saved_(std::exchange(place, std::move(value))) {}
    ~Temporarily() { place_ = std::move(saved_); }
    Temporarily(const Temporarily&) = delete;
    Temporarily& operator=(const Temporarily&) = delete;

private:
    T& place_;
    T saved_;
};

} // namespace orvek
