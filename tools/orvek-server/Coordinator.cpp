#include "orvek-server/Coordinator.h"

#include <orvek/kernel/TextFormat.h>
#include <orvek/link/ServerMessages.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvek::server {
namespace {

// What the models send; the keywords the server sends are the link's own.
constexpr std::string_view NameKeyword = "$$name:";
constexpr std::string_view NewEventKeyword = "$$newevent:";
// The server's own requests, for models and tools.
constexpr std::string_view RelayKeyword = "$$relay:";
constexpr std::string_view ToKeyword = "$$to:";

constexpr std::size_t MaxName = 100;

std::string Keyword(MessageKind kind) {
    return std::string(MessageKeywords[static_cast<std::size_t>(kind)]);
}

std::string TimeText(double time) {
    return FormatFixed(time, 2);
}

bool ReadTime(std::string_view text, double& time) {
    double value = 0;
    if (!ParseNumber(std::string(text), value) || !std::isfinite(value)) return false;
    time = value;
    return true;
}

// A received text as the log shows it: short, and with no control character that could
// break the log's lines.
std::string Excerpt(std::string_view text) {
    constexpr std::size_t shown = 60;
    std::string excerpt(text.substr(0, shown));
    for (char& c : excerpt)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
    if (text.size() > shown) excerpt += "...";
    return excerpt;
}

std::string CountText(int count) {
    return std::to_string(count) + (count == 1 ? " client" : " clients");
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

Coordinator::Coordinator(CoordinatorSettings settings) : settings_(settings) {}

ClientId Coordinator::Join(double now, std::string_view from) {
    const ClientId id = nextId_++;
    Client& client = clients_.emplace(id, Client(settings_.MaxLine)).first->second;
    client.Id = id;
    client.JoinedAt = now;
    Send(id, Keyword(mkHello) + std::to_string(id) + std::string(FieldSeparator) + TimeText(global_));
    Log("#" + std::to_string(id) + " connected" + (from.empty() ? std::string() : " from " + Excerpt(from)) +
        ", greeted at " + TimeText(global_));
    Evaluate(now);
    return id;
}

void Coordinator::Leave(ClientId id, double now) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    const Client& client = found->second;
    Log(Label(client) + " left" +
        (client.Request ? " while waiting for " + TimeText(*client.Request) : std::string()));
    clients_.erase(found);
    Evaluate(now);
}

void Coordinator::Receive(ClientId id, std::string_view bytes, double now) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    Client& client = found->second;
    for (const FramedLine& line : client.Framer.Feed(bytes)) {
        if (line.TooLong) {
            Refuse(client, "a line has at most " + std::to_string(settings_.MaxLine) + " bytes; dropped");
        } else {
            if (Trimmed(line.Text).empty()) continue; // a bare line end asks nothing
            Handle(client, line.Text);
        }
        if (client.Role == ClientRole::Newcomer) {
            client.Role = ClientRole::Observer;
            Log(Label(client) + " is an observer: its first line was none of a model's");
        }
        // After every line, so that the answers do not depend on how the lines were cut
        // into reads.
        Evaluate(now);
    }
}

void Coordinator::Tick(double now) {
    Evaluate(now);
}

std::optional<double> Coordinator::NextDeadline() const {
    std::optional<double> next;
    const auto consider = [&next](double at) { next = next ? std::min(*next, at) : at; };
    for (const auto& [id, client] : clients_)
        if (client.Role == ClientRole::Newcomer) consider(client.JoinedAt + settings_.JoinTimeout);
    if (!holdLogged_) consider(holdSince_ + settings_.HoldReport);
    return next;
}

std::vector<Outgoing> Coordinator::TakeOutput() {
    return std::exchange(output_, {});
}

std::vector<std::string> Coordinator::TakeLog() {
    return std::exchange(log_, {});
}

void Coordinator::Handle(Client& client, const std::string& line) {
    const std::string_view text = line;
    if (text.find('\0') != std::string_view::npos) {
        Refuse(client, "a line must not hold a zero byte");
    } else if (StartsWith(text, NameKeyword)) {
        Name(client, text.substr(NameKeyword.size()));
    } else if (StartsWith(text, MessageKeywords[mkContinue])) {
        Ask(client, text.substr(MessageKeywords[mkContinue].size()), false);
    } else if (StartsWith(text, NewEventKeyword)) {
        Ask(client, text.substr(NewEventKeyword.size()), true);
    } else if (StartsWith(text, MessageKeywords[mkClients])) {
        Clients(client);
    } else if (StartsWith(text, MessageKeywords[mkTime])) {
        Send(client.Id, Keyword(mkTime) + TimeText(global_));
    } else if (StartsWith(text, RelayKeyword)) {
        Relay(client, text.substr(RelayKeyword.size()));
    } else if (StartsWith(text, ToKeyword)) {
        RelayTo(client, text.substr(ToKeyword.size()));
    } else {
        Refuse(client, "not a message this server knows");
    }
}

void Coordinator::BecomeModel(Client& client) {
    if (client.Role == ClientRole::Model) return;
    client.Role = ClientRole::Model;
    ++modelsSeen_;
}

void Coordinator::Name(Client& client, std::string_view text) {
    BecomeModel(client);
    const std::string name = Trimmed(std::string(text));
    if (name.empty()) {
        Refuse(client, "$$name: needs a name");
    } else if (name.size() > MaxName) {
        Refuse(client, "a name has at most " + std::to_string(MaxName) + " characters");
    } else if (name.find(FieldSeparator) != std::string::npos || name.find("$$") != std::string::npos) {
        // Either would break the list of names, or make a client read it as another message.
        Refuse(client, "a name must not hold !! or $$");
    } else if (std::any_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; })) {
        Refuse(client, "a name must not hold control characters");
    } else {
        Log(Label(client) + " is named " + name);
        client.Name = name;
    }
}

void Coordinator::Ask(Client& client, std::string_view text, bool newEvent) {
    BecomeModel(client);
    const std::string keyword(newEvent ? NewEventKeyword : MessageKeywords[mkContinue]);
    double time = 0;
    if (!ReadTime(text, time)) {
        Refuse(client, keyword + " needs a time such as 12.50");
        return;
    }
    if (newEvent && !client.Request) {
        // It asks for nothing now; its next "$$continue:" will. An announcement below the
        // global time crossed a grant on its way: the grant cannot be taken back.
        Log(Label(client) + " tells of its next event at " + TimeText(time) +
            (time < global_ ? ", before the global time " + TimeText(global_) + ": too late"
                            : std::string()));
        return;
    }
    if (client.Request)
        Log(Label(client) + (newEvent ? " moves its request from " : " asks anew, instead of ") +
            TimeText(*client.Request) + " to " + TimeText(time));
    Request(client, time);
}

void Coordinator::Request(Client& client, double time) {
    if (settings_.Until) {
        const double until = *settings_.Until;
        // The first request at or beyond the stop time is answered with it; the model then
        // sets its stop time and asks for exactly that, which is granted in time order.
        if (time > until || (time == until && !client.StopTold)) {
            client.Request.reset();
            client.StopTold = true;
            Send(client.Id, Keyword(mkStop) + TimeText(until));
            Log("told " + Label(client) + " to stop at " + TimeText(until) + " (it asked for " +
                TimeText(time) + ")");
            return;
        }
    }
    if (time < global_)
        Log(Label(client) + " asks for " + TimeText(time) + ", before the global time " + TimeText(global_) +
            ": it will get " + TimeText(global_));
    client.Request = time;
}

void Coordinator::Relay(Client& client, std::string_view text) {
    const std::string line =
        Keyword(mkFrom) + TimeText(global_) + std::string(FieldSeparator) + std::string(text);
    int count = 0;
    for (const auto& [id, other] : clients_) {
        if (id == client.Id) continue;
        Send(id, line);
        ++count;
    }
    Log(Label(client) + " relays to " + CountText(count) + ": " + Excerpt(text));
}

void Coordinator::RelayTo(Client& client, std::string_view text) {
    const FieldSplit split = SplitAtSeparator(text);
    if (!split.Found) {
        Refuse(client, "$$to: needs a name, !! and the text");
        return;
    }
    const std::string name = Trimmed(std::string(split.First));
    const std::string line =
        Keyword(mkFrom) + TimeText(global_) + std::string(FieldSeparator) + std::string(split.Rest);
    int count = 0;
    for (const auto& [id, other] : clients_) {
        if (id == client.Id || other.Name != name) continue;
        Send(id, line);
        ++count;
    }
    if (count == 0) {
        Refuse(client, "no other client is named " + Excerpt(name));
        return;
    }
    Log(Label(client) + " relays to " + Excerpt(name) + " (" + CountText(count) +
        "): " + Excerpt(split.Rest));
}

void Coordinator::Clients(Client& client) {
    std::vector<const std::string*> names;
    for (const auto& [id, other] : clients_)
        if (!other.Name.empty()) names.push_back(&other.Name);
    std::string line = Keyword(mkClients) + std::to_string(names.size());
    for (const std::string* name : names)
        line += std::string(FieldSeparator) + *name;
    Send(client.Id, std::move(line));
}

bool Coordinator::HoldsBack(const Client& client, double now) const {
    switch (client.Role) {
    case ClientRole::Model:
        return !client.Request;
    case ClientRole::Newcomer:
        return now < client.JoinedAt + settings_.JoinTimeout;
    case ClientRole::Observer:
        break;
    }
    return false;
}

void Coordinator::Evaluate(double now) {
    for (auto& [id, client] : clients_) {
        if (client.Role == ClientRole::Newcomer && now >= client.JoinedAt + settings_.JoinTimeout) {
            client.Role = ClientRole::Observer;
            Log(Label(client) + " sent nothing for " + TimeText(settings_.JoinTimeout) +
                " s: time goes on without it until it names itself");
        }
    }

    std::vector<Client*> waiting;
    for (auto& [id, client] : clients_)
        if (client.Request) waiting.push_back(&client);

    if (!gateOpen_) {
        if (modelsSeen_ >= settings_.WaitFor) {
            gateOpen_ = true;
            if (settings_.WaitFor > 0) Log(std::to_string(modelsSeen_) + " models have come: time goes on");
        } else {
            const std::string text = "no grants until " + std::to_string(settings_.WaitFor) +
                                     " models have come (" + std::to_string(modelsSeen_) + " so far)";
            if (!waiting.empty() && text != gateLogged_) {
                Log(text);
                gateLogged_ = text;
            }
            return;
        }
    }
    if (waiting.empty()) {
        NoteHold({}, {}, now);
        return;
    }

    std::vector<const Client*> holders;
    for (const auto& [id, client] : clients_)
        if (HoldsBack(client, now)) holders.push_back(&client);

    // A holder stands at the global time and may still act there, so only requests for the
    // global time itself pass it. With none, every model waits: the earliest ones go.
    double limit = global_;
    if (holders.empty()) {
        limit = std::max(*waiting.front()->Request, global_);
        for (const Client* client : waiting)
            limit = std::min(limit, std::max(*client->Request, global_));
    }
    bool granted = false;
    for (Client* client : waiting) {
        const double time = std::max(*client->Request, global_);
        if (time <= limit) {
            Grant(*client, time);
            granted = true;
        }
    }

    // Those granted now hold the rest back: that is the ordinary pace and not worth a line.
    // What is worth one is a hold that lasts, so the log names who is holding.
    if (granted || holders.empty()) {
        NoteHold({}, {}, now);
        return;
    }
    std::string key = TimeText(global_);
    std::string text = "time held at " + TimeText(global_) + " by";
    for (const Client* holder : holders) {
        key += " " + std::to_string(holder->Id);
        text += " " + Label(*holder) +
                (holder->Role == ClientRole::Newcomer ? " (new, has sent nothing)"
                                                      : " (has not asked for its next time)");
    }
    text += "; waiting:";
    for (const Client* client : waiting)
        if (client->Request) text += " " + Label(*client) + " for " + TimeText(*client->Request);
    NoteHold(key, text, now);
}

void Coordinator::NoteHold(const std::string& key, const std::string& text, double now) {
    if (key != holdKey_) {
        holdKey_ = key;
        holdSince_ = now;
        holdLogged_ = key.empty();
    }
    holdText_ = text;
    if (!holdLogged_ && now - holdSince_ >= settings_.HoldReport) {
        Log(holdText_ + " (for " + TimeText(now - holdSince_) + " s)");
        holdLogged_ = true;
    }
}

void Coordinator::Grant(Client& client, double time) {
    global_ = time;
    client.Request.reset();
    Send(client.Id, Keyword(mkContinue) + TimeText(time));
    Log("granted " + TimeText(time) + " to " + Label(client));
}

void Coordinator::Send(ClientId to, std::string line) {
    line += LineEnd;
    output_.push_back({to, std::move(line)});
}

void Coordinator::Refuse(Client& client, const std::string& reason) {
    Send(client.Id, Keyword(mkUnknown) + reason);
    Log("refused a line of " + Label(client) + ": " + reason);
}

void Coordinator::Log(std::string line) {
    log_.push_back(std::move(line));
}

std::string Coordinator::Label(const Client& client) {
    return "#" + std::to_string(client.Id) + (client.Name.empty() ? std::string() : " " + client.Name);
}

} // namespace orvek::server
