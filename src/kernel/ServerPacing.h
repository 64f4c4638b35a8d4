#pragma once
// The pace a coordinating server sets: while the run is coupled to one (a server address is
// set and a link installed), the dispatcher asks it before every event and before the end
// of the run, and tells it of every event scheduled from outside a process. Uncoupled, every
// question is answered yes at once. A link that cannot be made, or that closes during the
// run, ends the run at the current clock: without the server's permission the run can never
// go on. Kernel-internal; part of the kernel's state.

#include <cstdint>
#include <string>
#include <utility>

namespace orvek {

class KernelState;
class ServerLink;
struct TEventNotice;

class ServerPacing {
public:
    explicit ServerPacing(KernelState& owner) : owner_(owner) {}
    ServerPacing(const ServerPacing&) = delete;
    ServerPacing& operator=(const ServerPacing&) = delete;

    ServerLink* Link = nullptr; // not owned

    bool Coupled() const;
    // At the start of a run: connects when coupled and waits for the server's greeting.
    void ConnectIfNeeded();

    // The dispatcher has chosen `chosen` (whose serial was `serial`): the notice to activate
    // now (another one when the server heard of an earlier event meanwhile), or nullptr to
    // choose afresh (the set or the stop time changed, or the run is to end).
    TEventNotice* MayActivate(TEventNotice* chosen, std::uint64_t serial);
    // Nothing remains before the stop time: true when the run may end now; false after the
    // server has been asked to go on to the stop time (it may have moved it, or events may
    // have come in), so that the dispatcher chooses again.
    bool MayEnd();
    // The run has ended: the link closes, so that a server never waits on a finished model.
    void RunEnded();

    // The set changed from outside a process: tell the server of the next event.
    void AnnounceNewEvent() {
        if (Link != nullptr) TellNextEvent();
    }
    // The server told of a new event while the dispatcher waited: take the first time
    // notice instead of the one chosen before (true once per announcement).
    bool TakeAnnouncement() { return std::exchange(nextEventAnnounced_, false); }
    void ForgetAnnouncement() { nextEventAnnounced_ = false; }
    void Continue() { continueFlag_ = true; } // the server's permission has come
    // The server has said what the run cannot take: the run ends at the current clock, as a
    // failure the user learns of (`why`).
    void Refuse(const std::string& why);
    // The link closed or failed during a run, and the run ended for it.
    bool ServerLost() const { return serverLost_; }
    // The run cannot go on without the server's permission and ends now, whatever events
    // remain (the server may have moved the clock past some of them).
    bool GivenUp() const { return givenUp_; }

private:
    void TellNextEvent();
    bool WaitForServer();
    void GiveUp();

    KernelState& owner_;
    bool continueFlag_ = false;
    bool nextEventAnnounced_ = false;
    bool serverLost_ = false;
    bool givenUp_ = false;
};

} // namespace orvek
