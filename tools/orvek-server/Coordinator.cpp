#include "orvek-server/Coordinator.h"

#include <orvek/kernel/KernelTypes.h>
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

// A requested time must be one the model's link reads back when it is granted: a larger one
// would be written in a form no link takes, and would become the global time every later
// model is greeted with.
const std::string TimeNeeded = " needs a time from 0.00 to " + FormatFixed(LatestTime, 2) + ", such as 12.50";

// Only blanks make a line that asks nothing; a control byte is something a client sent and
// is answered like any other line the server cannot read.
bool Blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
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
    now_ = now;
    const auto notModel = [](const auto& entry) { return entry.second.Role != ClientRole::Model; };
    const auto unnamed = static_cast<std::size_t>(std::count_if(clients_.begin(), clients_.end(), notModel));
    if (clients_.size() >= settings_.MaxClients || unnamed >= settings_.MaxUnnamed) {
        // Room is made by sending away the oldest connection that is no model yet, so idle
        // connections never keep a model out (a model names itself as soon as it is
        // greeted); only models fill the server for good. Few idle ones are kept, since
        // every connection costs each round of the server's loop.
        const auto idle = std::find_if(clients_.begin(), clients_.end(), notModel);
        if (idle == clients_.end()) {
            Log("refused a connection" + (from.empty() ? std::string() : " from " + Excerpt(from)) + ": " +
                CountText(static_cast<int>(clients_.size())) + " are connected");
            return 0;
        }
        SendAwayNow(idle->first, "a newer connection takes the place of the oldest one that is no model");
    }
    const ClientId id = nextId_++;
    Client& client = clients_.emplace(id, Client(settings_.MaxLine)).first->second;
    client.Id = id;
    client.JoinedAt = now;
    client.RelayBudget = settings_.RelayBurst;
    client.RelayCounted = now;
    Send(id, Keyword(mkHello) + std::to_string(id) + std::string(FieldSeparator) + WireTimeText(global_));
    Log("#" + std::to_string(id) + " connected" + (from.empty() ? std::string() : " from " + Excerpt(from)) +
        ", greeted at " + WireTimeText(global_));
    Evaluate(now);
    return id;
}

std::string Coordinator::CapacityRefusal() const {
    return Keyword(mkUnknown) + "the server is full (" + std::to_string(settings_.MaxClients) +
           " clients are connected); try again later" + std::string(LineEnd);
}

void Coordinator::Leave(ClientId id, double now) {
    now_ = now;
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    const Client& client = found->second;
    Log(Label(client) + " left" +
        (client.Request ? " while waiting for " + WireTimeText(*client.Request) : std::string()));
    clients_.erase(found);
    Evaluate(now);
}

void Coordinator::Receive(ClientId id, std::string_view bytes, double now) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    now_ = now;
    Client& client = found->second;
    for (const FramedLine& line : client.Framer.Feed(bytes)) {
        if (line.TooLong) {
            Refuse(client, "a line has at most " + std::to_string(settings_.MaxLine) + " bytes; dropped");
        } else {
            if (Blank(line.Text)) continue; // a bare line end asks nothing
            Handle(client, line.Text);
        }
        if (client.Role == ClientRole::Newcomer) {
            client.Role = ClientRole::Observer;
            Log(Label(client) + " is an observer: its first line was none of a model's");
        }
        // After every line, so that the answers do not depend on how the lines were cut
        // into reads.
        Evaluate(now);
        if (!clients_.contains(id)) return; // sent away: the rest of its bytes are not heard
    }
}

void Coordinator::Tick(double now) {
    now_ = now;
    Evaluate(now);
}

bool Coordinator::MayRead(ClientId id, double now) const {
    const auto found = clients_.find(id);
    return found == clients_.end() || RelayBudget(found->second, now) >= 0;
}

double Coordinator::RelayBudget(const Client& client, double now) const {
    return std::min(settings_.RelayBurst,
                    client.RelayBudget + std::max(0.0, now - client.RelayCounted) * settings_.RelayRate);
}

// A line already read is relayed even beyond the budget (the debt is paid by waiting), so
// the sender's lines keep their order and none is lost.
void Coordinator::SpendRelay(Client& client, std::size_t bytes) {
    client.RelayBudget = RelayBudget(client, now_) - static_cast<double>(bytes);
    client.RelayCounted = now_;
}

std::optional<double> Coordinator::NextDeadline() const {
    std::optional<double> next;
    const auto consider = [&next](double at) { next = next ? std::min(*next, at) : at; };
    for (const auto& [id, client] : clients_) {
        if (client.Role != ClientRole::Model) consider(client.JoinedAt + settings_.JoinTimeout);
        if (client.RelayBudget < 0) consider(client.RelayCounted + -client.RelayBudget / settings_.RelayRate);
    }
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
        Send(client.Id, Keyword(mkTime) + WireTimeText(global_));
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
    if (!ReadWireTime(text, time)) {
        Refuse(client, keyword + TimeNeeded);
        return;
    }
    if (newEvent && !client.Request) {
        // It asks for nothing now; its next "$$continue:" will. An announcement below the
        // global time crossed a grant on its way: the grant cannot be taken back.
        Log(Label(client) + " tells of its next event at " + WireTimeText(time) +
            (time < global_ ? ", before the global time " + WireTimeText(global_) + ": too late"
                            : std::string()));
        return;
    }
    if (client.Request)
        Log(Label(client) + (newEvent ? " moves its request from " : " asks anew, instead of ") +
            WireTimeText(*client.Request) + " to " + WireTimeText(time));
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
            Send(client.Id, Keyword(mkStop) + WireTimeText(until));
            Log("told " + Label(client) + " to stop at " + WireTimeText(until) + " (it asked for " +
                WireTimeText(time) + ")");
            return;
        }
    }
    if (time < global_)
        Log(Label(client) + " asks for " + WireTimeText(time) + ", before the global time " + WireTimeText(global_) +
            ": it will get " + WireTimeText(global_));
    client.Request = time;
}

void Coordinator::Relay(Client& client, std::string_view text) {
    if (!Relayable(client, text)) return;
    const std::string line =
        Keyword(mkFrom) + WireTimeText(global_) + std::string(FieldSeparator) + std::string(text);
    SpendRelay(client, text.size());
    int count = 0;
    for (const auto& [id, other] : clients_) {
        if (id == client.Id) continue;
        Send(id, line, client.Id);
        ++count;
    }
    Log(Label(client) + " relays to " + CountText(count) + ": " + Excerpt(text));
}

bool Coordinator::Relayable(Client& client, std::string_view text) {
    if (text.find(MessageKeywords[mkUnknown]) == std::string_view::npos) return true;
    Refuse(client,
           "a relayed text must not hold " + Keyword(mkUnknown) + " (it would be read as that message)");
    return false;
}

void Coordinator::RelayTo(Client& client, std::string_view text) {
    const FieldSplit split = SplitAtSeparator(text);
    if (!split.Found) {
        Refuse(client, "$$to: needs a name, !! and the text");
        return;
    }
    if (!Relayable(client, split.Rest)) return;
    const std::string name = Trimmed(std::string(split.First));
    const std::string line =
        Keyword(mkFrom) + WireTimeText(global_) + std::string(FieldSeparator) + std::string(split.Rest);
    SpendRelay(client, split.Rest.size());
    int count = 0;
    for (const auto& [id, other] : clients_) {
        if (id == client.Id || other.Name != name) continue;
        Send(id, line, client.Id);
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

bool Coordinator::HoldsBack(const Client& client) const {
    return client.Role == ClientRole::Model && !client.Request;
}

void Coordinator::SendAway(double now) {
    std::vector<ClientId> late;
    for (const auto& [id, client] : clients_)
        if (client.Role != ClientRole::Model && now >= client.JoinedAt + settings_.JoinTimeout)
            late.push_back(id);
    for (const ClientId id : late)
        SendAwayNow(id, "a client that is no model within " + WireTimeText(settings_.JoinTimeout) +
                            " s (\"$$name:\" makes it one) is disconnected");
}

void Coordinator::SendAwayNow(ClientId id, const std::string& reason) {
    output_.push_back({id, Keyword(mkUnknown) + reason + std::string(LineEnd), 0, true});
    Log(Label(clients_.at(id)) + " sent away: " + reason);
    clients_.erase(id);
}

void Coordinator::Evaluate(double now) {
    SendAway(now);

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
        if (HoldsBack(client)) holders.push_back(&client);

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
    std::string key = WireTimeText(global_);
    std::string text = "time held at " + WireTimeText(global_) + " by";
    for (const Client* holder : holders) {
        key += " " + std::to_string(holder->Id);
        text += " " + Label(*holder) + " (has not asked for its next time)";
    }
    text += "; waiting:";
    for (const Client* client : waiting)
        if (client->Request) text += " " + Label(*client) + " for " + WireTimeText(*client->Request);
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
        Log(holdText_ + " (for " + WireTimeText(now - holdSince_) + " s)");
        holdLogged_ = true;
    }
}

void Coordinator::Grant(Client& client, double time) {
    global_ = time;
    client.Request.reset();
    Send(client.Id, Keyword(mkContinue) + WireTimeText(time));
    Log("granted " + WireTimeText(time) + " to " + Label(client));
}

void Coordinator::Send(ClientId to, std::string line, ClientId from) {
    line += LineEnd;
    output_.push_back({to, std::move(line), from, false});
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
