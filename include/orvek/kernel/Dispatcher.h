#pragma once
// Running a simulation: the dispatcher loop on the caller's stack, and the hop with which
// code running in a process gets a call done on that stack.

#include <functional>
#include <string>

namespace orvek {

// Takes the server address already set and runs until the run ends (RunSimulation).
void StartSimulation();
// Runs the dispatcher until no notice remains before the stop time.
void RunSimulation();

// Runs `call` on the dispatcher's stack and returns when it has returned. Code on a
// process stack must reach the user interface only this way: process stacks are small
// and a nested event loop there could re-enter anything. Off a process stack it just calls.
// An exception thrown by `call` is rethrown here.
void CallOnMainStack(const std::function<void()>& call);

// True while code runs on a process stack (not inside a CallOnMainStack call).
bool OnProcessStack();

// What the dispatcher needs from the link to a coordinating server. Used only while the
// server address is not empty.
class ServerLink {
public:
    virtual ~ServerLink() = default;
    virtual bool Connected() const = 0;
    // Not connecting and not connected: never connected, refused, closed by either side or
    // broken. A link that has closed never opens again.
    virtual bool Closed() const = 0;
    // Starts connecting and returns at once; the server's greeting gives the permission.
    virtual void ConnectToServer() = 0;
    virtual void SendContinue(double time) = 0; // asks permission to go on to `time`
    virtual void SendNewEvent(double time) = 0; // tells the time of the next event
    virtual void Close() = 0;                   // the run has ended
    // Why the link closed, as the user is told (empty while it has not).
    virtual std::string FailureText() const = 0;
};
void SetServerLink(ServerLink* link); // not owned; nullptr removes it
void SetContinueFlag();               // the server has given its permission
bool ServerLost();                    // the link failed or closed during the run, and the run ended for it

} // namespace orvek
