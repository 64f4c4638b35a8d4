#include <orvek/link/ModelLink.h>

#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/library/Library.h>
#include <orvek/link/LinkTransport.h>
#include <orvek/link/MessageLog.h>
#include <orvek/link/ServerMessages.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace orvek {
namespace {

const std::string ReceivedTag = " received: ";

// A number in a received message that does not convert: the rest of that receive is lost.
struct BadNumber {};

// A time as the wire has it (ReadWireTime), blanks around it trimmed.
double TimeField(std::string_view text) {
    double value = 0;
    if (!ReadWireTime(Trimmed(std::string(text)), value)) throw BadNumber{};
    return value;
}

// The number of a reply or question, as it stands: an optional sign and decimal digits.
std::int32_t IntegerField(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) throw BadNumber{};
    return value;
}

// The part of a received message before its first "!!", which must be there.
FieldSplit Fields(std::string_view rest) {
    FieldSplit split = SplitAtSeparator(rest);
    if (!split.Found) throw BadNumber{};
    return split;
}

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

ModelLink::ModelLink() {
    SetServerLink(this);
}

ModelLink::~ModelLink() {
    SetServerLink(nullptr);
    if (transport_) transport_->Close();
}

void ModelLink::SetTransport(std::unique_ptr<LinkTransport> transport) {
    transport_ = std::move(transport);
}

bool ModelLink::Connected() const {
    return transport_ && transport_->Connected();
}

bool ModelLink::Closed() const {
    return !transport_ || transport_->Closed();
}

void ModelLink::ConnectToServer() {
    partial_.clear();
    skipping_ = false;
    failure_.clear();
    if (!transport_) {
        failure_ = "This program cannot connect to a simulation server";
        return;
    }
    ServerEndpoint endpoint;
    if (!SplitServerAddress(GetServerAddress(), endpoint)) {
        RegisterConnection(1, "not a host name with an optional port from 1 to 65535");
        return;
    }
    transport_->Connect(endpoint.Host, static_cast<std::uint16_t>(endpoint.Port));
}

void ModelLink::SendContinue(double time) {
    askedTime_ = time;
    askedText_ = WireTimeText(time);
    SendToServer("$$continue:" + askedText_ + std::string(LineEnd));
}

void ModelLink::SendNewEvent(double time) {
    SendToServer("$$newevent:" + WireTimeText(time) + std::string(LineEnd));
}

void ModelLink::Close() {
    if (transport_) transport_->Close();
}

void ModelLink::RegisterConnection(int error, const std::string& reason) {
    if (error != 0)
        failure_ = "Connection to the simulation server " + GetServerAddress() + " failed: " + reason +
                   ". The run ends.";
    PostLinkTrace(error != 0 ? "Connection failed" : "Connected to Server");
}

void ModelLink::ConnectionClosed(const std::string& reason) {
    if (!failure_.empty()) return; // a failed connection has said so already
    failure_ = "The simulation server " + GetServerAddress() + " closed the connection" +
               (reason.empty() ? "" : " (" + reason + ")") + ". The run ends at time " +
               FormatFixed(Now(), 2) + ".";
    if (GetRunState() > rsEnded) PostLinkTrace("Connection lost");
}

void ModelLink::SendToServer(const std::string& text) {
    Log(text, " sent: ");
    for (int attempt = 0; attempt < SendAttempts; ++attempt)
        if (transport_ && transport_->SendStr(text) != -1) return;
    if (LoggingOn())
        Log("SendStr from model " + GetModelName(), " Error: ");
    else
        CurrentHost().Warning("Error sending message: " + WithoutLineEnd(text));
}

// Lines end with a line feed or a carriage return (both, or either alone: the empty line
// between a CR and its LF is dropped with the blanks) and may arrive in pieces: the start of a line waits for the rest, up to MaxLineLength.
void ModelLink::CheckServerAnswer(std::string_view received) {
    std::size_t start = 0;
    try {
        while (start < received.size()) {
            const std::size_t end = received.find_first_of("\r\n", start);
            const std::size_t stop = end == std::string_view::npos ? received.size() : end;
            const std::string_view piece = received.substr(start, stop - start);
            start = stop == received.size() ? stop : stop + 1;
            const bool tooLong = partial_.size() + piece.size() > MaxLineLength;
            if (!skipping_ && tooLong)
                PostLinkTrace("Dropped a server message longer than " + std::to_string(MaxLineLength) + " bytes");
            if (skipping_ || tooLong) {
                partial_.clear();
                skipping_ = end == std::string_view::npos; // the rest of the line goes too
                continue;
            }
            partial_.append(piece);
            if (end == std::string_view::npos) return; // the rest comes with a later receive
            HandleLine(std::exchange(partial_, std::string()));
        }
    } catch (const BadNumber&) {
        // The rest of this receive is lost, including the start of a line it ends with.
        partial_.clear();
        skipping_ = start < received.size() && received.back() != '\n';
    }
}

void ModelLink::LineQuiet() {
    if (!WaitsForLineEnd()) return;
    try {
        HandleLine(std::exchange(partial_, std::string()));
    } catch (const BadNumber&) {
        // Nothing of the line is left to drop.
    }
}

void ModelLink::HandleLine(std::string line) {
    line.erase(std::find(line.begin(), line.end(), '\0'), line.end()); // text ends at a zero byte
    std::string message = Trimmed(line);
    if (!message.empty()) HandleMessage(std::move(message));
}

void ModelLink::HandleMessage(std::string message) {
    const Classification kind = ClassifyMessage(message);
    const std::string_view rest = AfterKeyword(message, kind.KeywordLength);
    switch (kind.Index) {
    case mkReply:
    case mkQuestion: {
        Log(message, ReceivedTag);
        const FieldSplit number = Fields(rest);
        const FieldSplit headAndBody = SplitAtSeparator(number.Rest);
        const std::int32_t value = IntegerField(number.First);
        if (kind.Index == mkQuestion) {
            PostServerQuestion(TQuestion{value, std::string(headAndBody.Rest), std::string(headAndBody.First)});
            return;
        }
        replies_.push_back(TReply{value, std::string(headAndBody.First), std::string(headAndBody.Rest)});
        if (replies_.size() > MaxReplies) replies_.pop_front();
        return;
    }
    case mkHello: {
        const FieldSplit fields = Fields(rest);
        const double time = TimeField(fields.Rest);
        modelId_ = fields.First;
        const double before = Now();
        if (TakeServerTime(ServerTime::Greeting, time)) ShiftModelTimes(time - before);
        Log(message, ReceivedTag);
        SendToServer("$$name:" + GetModelName() + std::string(LineEnd));
        SetContinueFlag();
        return;
    }
    case mkContinue: {
        // Times travel with two decimals: the go-ahead for the time asked for gives that
        // exact time back, or a coupled run would drift from the same run uncoupled (a
        // process waiting for a condition runs at the clock as it stands).
        const double granted = TimeField(rest);
        TakeServerTime(ServerTime::Granted, WireTimeText(granted) == askedText_ ? askedTime_ : granted);
        Log(message, ReceivedTag);
        SetContinueFlag();
        return;
    }
    case mkStop:
        TakeServerTime(ServerTime::Stop, TimeField(rest));
        Log(message, ReceivedTag);
        SetContinueFlag(); // the waiting dispatcher chooses again under the new stop time
        return;
    case mkSimTime:
        TakeServerTime(ServerTime::Told, TimeField(rest));
        Log(message, ReceivedTag);
        PostServerMessage(std::move(message));
        return;
    case mkFrom: {
        const FieldSplit fields = Fields(rest);
        TakeServerTime(ServerTime::Told, TimeField(fields.First));
        std::string shortened = "$$from:" + std::string(fields.Rest);
        Log(shortened, ReceivedTag);
        PostServerMessage(std::move(shortened));
        return;
    }
    default: // no keyword, "$$time:", "$$clients:", "$$unknown:": for the model as they are
        Log(message, ReceivedTag);
        PostServerMessage(std::move(message));
        return;
    }
}

// A log that cannot be written loses its entries, not the traffic: the user hears of it once.
void ModelLink::Log(const std::string& text, const std::string& tag) {
    if (!LoggingOn()) return;
    try {
        LogMessage(text, tag);
    } catch (const LogFileError& error) {
        if (!std::exchange(logBroken_, true)) CurrentHost().Warning(error.what());
    }
}

} // namespace orvek
