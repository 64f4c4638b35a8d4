#pragma once
// The rules of the coordinating server, without any socket: clients join, send bytes and
// leave, and the coordinator answers with the lines to send to whom and the lines to log.
// It keeps the global time and grants each model's requests in time order, so that no
// model runs an event while another one could still act at an earlier time.
//
// Who holds time back: every model, i.e. every client that has sent "$$name:",
// "$$continue:" or "$$newevent:", while it is not waiting for a grant (it is at the global
// time, running or about to ask). A new connection holds time back until its first line,
// for at most the join timeout: the greeting puts a newcomer at the global time and a model
// answers it at once. A client that stays silent longer, or whose first line is something
// else, is an observer until it names itself: it may ask and relay but holds nothing back.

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
    std::optional<double> Until; // the global stop time
    int WaitFor = 0;             // models that must have named themselves before the first grant
    double JoinTimeout = 5.0;    // seconds a silent newcomer holds time back
    std::size_t MaxLine = 65536; // bytes of one received line
    double HoldReport = 2.0;     // seconds a hold lasts before the log names who holds time back
};

struct Outgoing {
    ClientId To = 0;
    std::string Line; // ends with "\r\n"
};

class Coordinator {
public:
    explicit Coordinator(CoordinatorSettings settings = {});

    // `now` is in seconds on any steady clock; only differences count.
    // Greets the new client; `from` (its address) is only for the log.
    ClientId Join(double now, std::string_view from = {});
    void Leave(ClientId id, double now);
    void Receive(ClientId id, std::string_view bytes, double now);
    void Tick(double now); // lets silent newcomers' join timeouts run out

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
    };

    void Handle(Client& client, const std::string& line);
    void Name(Client& client, std::string_view text);
    void Ask(Client& client, std::string_view text, bool newEvent);
    void Request(Client& client, double time);
    void Relay(Client& client, std::string_view text);
    void RelayTo(Client& client, std::string_view text);
    void Clients(Client& client);

    void Evaluate(double now);
    bool HoldsBack(const Client& client, double now) const;
    void BecomeModel(Client& client);
    void NoteHold(const std::string& key, const std::string& text, double now);
    void Grant(Client& client, double time);

    void Send(ClientId to, std::string line);
    void Refuse(Client& client, const std::string& reason);
    void Log(std::string line);
    static std::string Label(const Client& client);

    CoordinatorSettings settings_;
    std::map<ClientId, Client> clients_; // in the order of connection
    ClientId nextId_ = 1;
    double global_ = 0;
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
