#include "ModelError.h"

#include "Dispatcher.h"
#include "Host.h"
#include "Kernel.h"
#include "OrvekProcessElement.h"

#include <cmath>
#include <cstdlib>

namespace orvek {

void ModelError(const std::string& text) {
    CallOnMainStack([&] { CurrentHost().Fatal(text); });
    std::abort(); // Fatal does not return
}

void RequireTimeIsANumber(double time, const char* operation, const OrvekProcessElement& element) {
    if (!std::isnan(time)) return;
    ModelError(ClockText12(Now()) + " Error(" + operation + "): the time given for " + element.Name +
               " is not a number");
}

} // namespace orvek
