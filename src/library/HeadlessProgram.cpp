#include "library/HeadlessProgram.h"

#include "library/ElementRegistries.h"
#include "library/EventCallback.h"

#include <utility>

namespace orvek {

HeadlessProgram::HeadlessProgram(HeadlessModel model) : model_(std::move(model)) {
    InstallEventCallback(nullptr);
    ElementRegistriesStartUp();
    if (model_.StartUp) model_.StartUp();
}

HeadlessProgram::~HeadlessProgram() {
    if (model_.ShutDown) model_.ShutDown();
}

} // namespace orvek
