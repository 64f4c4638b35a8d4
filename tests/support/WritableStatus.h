#pragma once
// The current kernel's status, writable: a test sets the clock or leaves a server message as
// the kernel would, without running a model or a server.

#include "kernel/CurrentKernel.h"

namespace orvek::testing {

inline TOrvekStatus& WritableStatus() {
    return RequireKernel("WritableStatus").status;
}

} // namespace orvek::testing
