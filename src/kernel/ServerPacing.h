#pragma once
// The pace a coordinating server sets: while the run is coupled to one (a server address is
// set and the link is open), the dispatcher asks it before every event and before the end
// of the run, and tells it of every event scheduled from outside a process. Uncoupled, every
// question is answered yes at once. Kernel-internal; part of the Kernel object.

#include <cstdint>
#include <utility>

namespace orvek {

class ServerLink;
struct TEventNotice;

class ServerPacing {
public:
    ServerLink* Link = nullptr; // not owned

    bool Coupled() const { return Link != nullptr && CoupledToLink(); }
    // At the start of a run: connects when coupled and not connected yet.
    void ConnectIfNeeded();

    // The dispatcher has chosen `chosen` (whose serial was `serial`): the notice to activate
    // now (another one when the server heard of an earlier event meanwhile), or nullptr to
    // choose afresh.
    TEventNotice* MayActivate(TEventNotice* chosen, std::uint64_t serial);
    // Nothing remains before the stop time: true when the run may end now; false after the
    // server has been asked to go on to the stop time (it may have moved it, or events may
    // have come in), so that the dispatcher chooses again.
    bool MayEnd();

    // The set changed from outside a process: tell the server of the next event.
    void AnnounceNewEvent() {
        if (Link != nullptr) TellNextEvent();
    }
    // The server told of a new event while the dispatcher waited: take the first time
    // notice instead of the one chosen before (true once per announcement).
    bool TakeAnnouncement() { return std::exchange(nextEventAnnounced_, false); }
    void ForgetAnnouncement() { nextEventAnnounced_ = false; }
    void Continue() { continueFlag_ = true; } // the server's permission has come

private:
    bool CoupledToLink() const;
    void TellNextEvent();
    bool WaitForServer();

    bool continueFlag_ = false;
    bool nextEventAnnounced_ = false;
};

} // namespace orvek
