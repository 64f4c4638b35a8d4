// Under AddressSanitizer the kernel uses Boost's ucontext fibers, which tell the sanitizer
// about every stack switch. Debian builds the Boost.Context library for the assembly
// switch only, so the ucontext flavour's per-thread "current fiber" lives here.

#include <boost/context/fiber.hpp>

namespace boost::context::detail {

namespace {
thread_local fiber_activation_record* currentRecord = nullptr;
thread_local std::size_t users = 0;
} // namespace

fiber_activation_record_initializer::fiber_activation_record_initializer() noexcept {
    if (users++ == 0) currentRecord = new fiber_activation_record();
}

fiber_activation_record_initializer::~fiber_activation_record_initializer() {
    if (--users == 0) {
        delete currentRecord;
        currentRecord = nullptr;
    }
}

fiber_activation_record*& fiber_activation_record::current() noexcept {
    thread_local fiber_activation_record_initializer initializer;
    // exit() destroys the main thread's own objects, this record with them, before the static
    // ones, and a model's static element may still unwind a suspended process then: make the
    // record again. That late one is never released; the thread's pointer keeps it reachable.
    if (!currentRecord) currentRecord = new fiber_activation_record();
    return currentRecord;
}

} // namespace boost::context::detail
