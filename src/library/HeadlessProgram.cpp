/*
 * Runs a model without a window, starting the registries before its StartUp so that elements and
 * queues can be made there.
 */
#include <orvek/library/HeadlessProgram.h>

#include <orvek/library/ElementRegistries.h>
#include <orvek/library/EventCallback.h>

#include <utility>

namespace orvek {

HeadlessProgram::HeadlessProgram(HeadlessModel model) : model_(std::move(model)) {
    InstallEventCallback(nullptr);
    ElementRegistriesStartUp();
    if (model_.StartUp) model_.StartUp();
}

HeadlessProgram::~HeadlessProgram() {
    // Its own model goes, whatever program is current now.
    const auto currentKernel = kernel_.CurrentWhileHere();
    const auto currentLibrary = library_.CurrentWhileHere();
    // The hook runs before the members, the kernel and library among them, are destroyed.
    if (model_.ShutDown) model_.ShutDown();
}

} // namespace orvek
