#pragma once
// The rules of the coordinating server, without any socket: clients join, send bytes and
// leave, and the coordinator answers with the lines to send to whom and the lines to log.
// It keeps the global time and grants each model's requests in time order, so that no
// model runs an event while another one could still act at an earlier time.
//
// Who holds time back: every model, i.e. every client that has sent "$$name:",
// "$$continue:" or "$$newevent:", while it is not waiting for a grant (it is at the global
// time, running or about to ask). A connection that has not become a model holds nothing
// back, so idle connections cannot stop the others; it may ask and relay, but is sent away
// when it has not become a model within the join timeout, so idle ones cannot fill the
// server either.
//
// Relays are paced per sender (bytes per second, with a burst): a sender over its budget is
// not read until the budget has come back, so its flood waits in its own socket and not in
// the others' queues.

#include "orvek-server/LineFramer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvek::server {

using ClientId = std::uint64_t;

struct CoordinatorSettings {
    std::optional<double> Until;  // the global stop time
    int WaitFor = 0;              // models that must have named themselves before the first grant
    double JoinTimeout = 5.0;     // seconds a connection may stay without becoming a model
    std::size_t MaxClients = 500; // connected at once
    std::size_t MaxUnnamed = 64;  // of them not (yet) models
    std::size_t MaxLine = 65536;  // bytes of one received line
    double HoldReport = 2.0;      // seconds a hold lasts before the log names who holds time back
    double RelayRate = 32768;     // bytes of relayed text per second and sender
    double RelayBurst = 65536;    // bytes a sender may relay at once after a quiet time
};

struct Outgoing {
    ClientId To = 0;
    std::string Line;   // ends with "\r\n"
    ClientId From = 0;  // the sender of a relayed line, 0 for the server's own lines
    bool Close = false; // the client is sent away: close after this line
};

class Coordinator {
public:
    explicit Coordinator(CoordinatorSettings settings = {});

    // `now` is in seconds on any steady clock; only differences count.
    // Greets the new client; `from` (its address) is only for the log. 0 when the server
    // is full of models: the caller sends CapacityRefusal() and closes the connection.
    ClientId Join(double now, std::string_view from = {});
    std::string CapacityRefusal() const;
    void Leave(ClientId id, double now);
    void Receive(ClientId id, std::string_view bytes, double now);
    void Tick(double now); // lets join timeouts run out

    // False while the client has relayed more than its budget: read nothing more from it
    // until then (NextDeadline says when).
    bool MayRead(ClientId id, double now) const;

    // When Tick next has something to do.
    std::optional<double> NextDeadline() const;

    std::vector<Outgoing> TakeOutput();
    std::vector<std::string> TakeLog();

    double GlobalTime() const { return global_; }
    std::size_t ClientCount() const { return clients_.size(); }

private:
    enum class ClientRole { Newcomer, Observer, Model };
    struct Client {
        explicit Client(std::size_t maxLine) : Framer(maxLine) {}
        ClientId Id = 0;
        std::string Name; // empty until it names itself
        LineFramer Framer;
        double JoinedAt = 0;
        ClientRole Role = ClientRole::Newcomer;
        std::optional<double> Request; // the time it waits for a grant of
        bool StopTold = false;
        double RelayBudget = 0; // bytes it may still relay, at RelayCounted
        double RelayCounted = 0;
    };

    void Handle(Client& client, const std::string& line);
    void Name(Client& client, std::string_view text);
    void Ask(Client& client, std::string_view text, bool newEvent);
    void Request(Client& client, double time);
    void Relay(Client& client, std::string_view text);
    // The link takes the keyword of the highest index found anywhere in a line, and only
    // "$$unknown:" stands above "$$from:": a relayed text holding it would reach the models
    // as that message, not as the sender's.
    bool Relayable(Client& client, std::string_view text);
    void RelayTo(Client& client, std::string_view text);
    void Clients(Client& client);

    void Evaluate(double now);
    bool HoldsBack(const Client& client) const;
    void SendAway(double now); // those that became no model within the join timeout
    void SendAwayNow(ClientId id, const std::string& reason);
    double RelayBudget(const Client& client, double now) const;
    void SpendRelay(Client& client, std::size_t bytes);
    void BecomeModel(Client& client);
    void NoteHold(const std::string& key, const std::string& text, double now);
    void Grant(Client& client, double time);

    void Send(ClientId to, std::string line, ClientId from = 0);
    void Refuse(Client& client, const std::string& reason);
    void Log(std::string line);
    static std::string Label(const Client& client);

    CoordinatorSettings settings_;
    std::map<ClientId, Client> clients_; // in the order of connection
    ClientId nextId_ = 1;
    double global_ = 0;
    double now_ = 0; // of the call being handled
    int modelsSeen_ = 0;
    bool gateOpen_ = false;
    // The present hold: who keeps waiting models from their grants, since when, and whether
    // the log has named them (a hold is logged once, when it has lasted HoldReport).
    std::string holdKey_;
    std::string holdText_;
    double holdSince_ = 0;
    bool holdLogged_ = true;
    std::string gateLogged_;
    std::vector<Outgoing> output_;
    std::vector<std::string> log_;
};

} // namespace orvek::server
