#pragma once
// Running a simulation: the dispatcher loop on the caller's stack, and the hop with which
// code running in a process gets a call done on that stack.

#include <orvek/kernel/ServerTexts.h>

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

// The times a coordinating server gives, all taken here under one set of rules: the clock
// never goes back (a time below it leaves it, with a trace line; a stop time below it ends
// the run at the clock) and never passes the stop time (a time past it ends the run as a
// failure: ServerLost, with a warning); only the first greeting counts. True when the time
// was taken as given.
enum class ServerTime : unsigned char {
    Greeting, // the model's time zero: the clock and every scheduled time move to it
    Granted,  // the go-ahead to the time asked for (or to another)
    Stop,     // the run's new stop time
    Told,     // the server's time, told with a message for the model
};
bool TakeServerTime(ServerTime what, double time);
// What the server says for the model: left for the per-event callback, which is called now.
void PostServerMessage(std::string message);
void PostServerQuestion(TQuestion question);
// A line about the link, for the trace: left for the per-event callback, which is called now.
void PostLinkTrace(std::string line);
void SetContinueFlag();               // the server has given its permission
// The link failed or closed during the run, or the server gave a time the run cannot take,
// and the run ended for it.
bool ServerLost();

} // namespace orvek
