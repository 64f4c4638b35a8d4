#pragma once
// The model's side of the link to a coordinating server: it connects at the start of a run,
// asks the server's permission before every event and before the end, tells it of events
// scheduled from outside a process, and carries out what the server sends (greeting, go-ahead,
// stop, clock, messages, questions and replies). It plugs into the kernel's pacing as its
// ServerLink and talks through a LinkTransport; the traffic goes to the message log.
//
// Everything the server sends is hostile input: lines are joined across receives and bounded
// in length, numbers are checked (a time that does not convert, or is not finite, loses the
// rest of that receive, never the connection), and the replies kept are bounded in number.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/ServerTexts.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace orvek {

class LinkTransport;

class ModelLink final : public ServerLink {
public:
    static constexpr std::size_t MaxLineLength = 65536; // a longer line is dropped
    static constexpr std::size_t MaxReplies = 4096;     // the oldest replies go first
    static constexpr int SendAttempts = 11;
    // A line whose end has not come after this quiet time is taken as whole: a server that
    // ends its last message without a line end is still heard.
    static constexpr int LineQuietMs = 100;

    // Installs itself as the current kernel's server link.
    ModelLink();
    ~ModelLink() override;

    // The connection underneath; the link owns it.
    void SetTransport(std::unique_ptr<LinkTransport> transport);
    LinkTransport* Transport() const { return transport_.get(); }

    // ServerLink.
    bool Connected() const override;
    bool Closed() const override;
    void ConnectToServer() override;
    void SendContinue(double time) override;
    void SendNewEvent(double time) override;
    void Close() override;
    std::string FailureText() const override { return failure_; }

    // What the transport reports. `error` 0 is success; `reason` says what went wrong.
    void RegisterConnection(int error, const std::string& reason);
    void CheckServerAnswer(std::string_view received);
    void ConnectionClosed(const std::string& reason);
    // Whether the start of a line waits for its end; the transport calls LineQuiet once
    // nothing more has come for LineQuietMs, and the line is handled as it is.
    bool WaitsForLineEnd() const { return !partial_.empty() && !skipping_; }
    void LineQuiet();

    // Sends one message that ends with its line break, trying up to SendAttempts times.
    void SendToServer(const std::string& text);

    const std::string& ModelId() const { return modelId_; }
    std::deque<TReply>& Replies() { return replies_; }

private:
    void HandleLine(std::string line);
    void HandleMessage(std::string message);
    void Log(const std::string& text, const std::string& tag);

    std::unique_ptr<LinkTransport> transport_;
    std::string partial_;   // the start of a line whose end has not come yet
    bool skipping_ = false; // dropping the rest of a line (too long, or after a bad number)
    std::string modelId_;
    std::deque<TReply> replies_;
    std::string failure_;
    double askedTime_ = 0;   // the last time asked for, exact
    std::string askedText_;  // and as it was sent
    bool logBroken_ = false; // the log failed once: its error has been shown
};

} // namespace orvek
