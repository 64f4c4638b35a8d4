#include "kernel/ModelError.h"

#include "kernel/Dispatcher.h"
#include "kernel/Host.h"
#include "kernel/Kernel.h"
#include "kernel/OrvekProcessElement.h"

#include <cstdlib>

namespace orvek {

void ModelError(const std::string& text) {
    CallOnMainStack([&] { CurrentHost().Fatal(text); });
    std::abort(); // Fatal does not return
}

void TimeIsNotANumber(const char* operation, const OrvekProcessElement& element) {
    ModelError(ClockText12(Now()) + " Error(" + operation + "): the time given for " + element.Name +
               " is not a number");
}

} // namespace orvek
