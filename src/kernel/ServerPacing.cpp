#include "kernel/ServerPacing.h"

#include <orvek/kernel/Host.h>
#include "kernel/KernelState.h"

namespace orvek {

bool ServerPacing::Coupled() const {
    return Link != nullptr && !owner_.status.ServerAddress.empty();
}

void ServerPacing::ConnectIfNeeded() {
    givenUp_ = false;
    if (!Coupled() || Link->Connected()) return;
    owner_.status.PendingTrace = "Connection called";
    owner_.CallEventCallback();
    Link->ConnectToServer();
    if (!WaitForServer()) GiveUp();
}

TEventNotice* ServerPacing::MayActivate(TEventNotice* chosen, std::uint64_t serial) {
    if (!Coupled()) return chosen;
    if (!Link->Closed()) Link->SendContinue(chosen->Time);
    if (!WaitForServer()) {
        GiveUp();
        return nullptr;
    }
    KernelState& k = owner_;
    if (TakeAnnouncement() || !k.set.StillChosen(chosen, serial)) {
        chosen = k.set.FirstTimeNotice();
        if (k.set.IsTimeSentinel(chosen)) return nullptr;
    }
    // A stop time the server moved before this event ends the run first.
    return chosen->Time < k.stopTime ? chosen : nullptr;
}

bool ServerPacing::MayEnd() {
    if (!Coupled() || givenUp_ || owner_.status.Clock >= owner_.stopTime) return true;
    if (!Link->Closed()) {
        Link->SendContinue(owner_.stopTime);
        if (WaitForServer()) return false;
    }
    GiveUp();
    return true;
}

void ServerPacing::RunEnded() {
    if (Coupled() && !Link->Closed()) Link->Close();
}

void ServerPacing::TellNextEvent() {
    const KernelState& k = owner_;
    if (k.status.ServerAddress.empty() || k.status.CurrentElement != nullptr || Link->Closed()) return;
    const TRunState state = k.status.RunState;
    if (state != rsInterrupted && state != rsRunning && state != rsStepping) return;
    const double next = owner_.set.FirstTimeNotice()->Time;
    Link->SendNewEvent(next >= k.stopTime ? k.stopTime : next);
    nextEventAnnounced_ = true;
}

// Waits for the server's permission; false when it can never come (the link has closed, or
// nothing can end the wait) or is no longer wanted (the user quit: the stop time is here).
bool ServerPacing::WaitForServer() {
    const KernelState& k = owner_;
    continueFlag_ = false;
    while (!continueFlag_) {
        if (Link->Closed() || k.stopTime <= k.status.Clock) return false;
        if (!CurrentHost().WaitForMessages()) return false;
    }
    return true;
}

void ServerPacing::Refuse(const std::string& why) {
    givenUp_ = true;
    if (owner_.stopTime > owner_.status.Clock) owner_.stopTime = owner_.status.Clock;
    if (!std::exchange(serverLost_, true)) CurrentHost().Warning(why);
}

// The run cannot go on: it ends at the current clock, and the user learns why once.
void ServerPacing::GiveUp() {
    KernelState& k = owner_;
    givenUp_ = true;
    if (k.stopTime > k.status.Clock) k.stopTime = k.status.Clock;
    if (Link->Closed() && !serverLost_) {
        serverLost_ = true;
        CurrentHost().Warning(Link->FailureText());
    }
}

} // namespace orvek
