#include "ModelError.h"

#include "Dispatcher.h"
#include "Host.h"

#include <cstdlib>

namespace orvek {

void ModelError(const std::string& text) {
    CallOnMainStack([&] { CurrentHost().Fatal(text); });
    std::abort(); // Fatal does not return
}

} // namespace orvek
