#include "kernel/ServerPacing.h"

#include "kernel/CurrentKernel.h"
#include "kernel/Host.h"

#include <utility>

namespace orvek {

bool ServerPacing::CoupledToLink() const {
    return !kernel->status.ServerAddress.empty() && !Link->Closed();
}

void ServerPacing::ConnectIfNeeded() {
    if (!Coupled() || Link->Connected()) return;
    kernel->status.PendingTrace = "Connection called";
    kernel->CallEventCallback();
    Link->ConnectToServer();
}

TEventNotice* ServerPacing::MayActivate(TEventNotice* chosen, std::uint64_t serial) {
    if (!Coupled()) return chosen;
    Link->SendContinue(chosen->Time);
    if (!WaitForServer()) return nullptr;
    if (!TakeAnnouncement() && kernel->set.StillChosen(chosen, serial)) return chosen;
    TEventNotice* first = kernel->set.FirstTimeNotice();
    return kernel->set.IsTimeSentinel(first) ? nullptr : first;
}

bool ServerPacing::MayEnd() {
    if (!Coupled() || kernel->status.Clock >= kernel->stopTime) return true;
    Link->SendContinue(kernel->stopTime);
    WaitForServer();
    return false;
}

void ServerPacing::TellNextEvent() {
    const Kernel& k = *kernel;
    if (k.status.ServerAddress.empty() || k.status.CurrentElement != nullptr) return;
    const TRunState state = k.status.RunState;
    if (state != rsInterrupted && state != rsRunning && state != rsStepping) return;
    const double next = kernel->set.FirstTimeNotice()->Time;
    Link->SendNewEvent(next >= k.stopTime ? k.stopTime : next);
    nextEventAnnounced_ = true;
}

bool ServerPacing::WaitForServer() {
    continueFlag_ = false;
    while (!continueFlag_) {
        if (Link == nullptr || Link->Closed()) return false;
        if (!CurrentHost().WaitForMessages()) return false;
    }
    return true;
}

} // namespace orvek
