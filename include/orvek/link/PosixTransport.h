#pragma once
// A plain non-blocking TCP client for the headless program, which has no event loop: the
// program's waits call Poll, which waits for the socket and hands the outcome of the
// connection, the bytes received and a closed connection to the link.

#include <orvek/link/LinkTransport.h>

#include <cstddef>
#include <string>
#include <vector>

#include <sys/socket.h>

namespace orvek {

class ModelLink;

class PosixTransport final : public LinkTransport {
public:
    static constexpr std::size_t ReceiveSize = 2047;    // bytes taken per receive
    static constexpr int ReceivesPerPoll = 64;          // then the program gets its turn again
    static constexpr std::size_t MaxUnsent = 16u << 20; // a server that stops reading

    explicit PosixTransport(ModelLink& link) : link_(link) {}
    ~PosixTransport() override;
    PosixTransport(const PosixTransport&) = delete;
    PosixTransport& operator=(const PosixTransport&) = delete;

    void Connect(const std::string& host, std::uint16_t port) override;
    bool Connected() const override { return state_ == State::Open; }
    bool Closed() const override { return state_ == State::Closed; }
    long SendStr(const std::string& text) override;
    void Close() override;

    // Waits up to `timeoutMs` for the socket (a signal ends the wait early) and reports what
    // happened to the link. False when there is no socket to wait for.
    bool Poll(int timeoutMs);

private:
    enum class State { Closed, Connecting, Open };

    void TryNextAddress();
    void ConnectionMade();
    void ReadAvailable();
    bool Flush();
    void Lose(const std::string& reason);
    void Shut();

    ModelLink& link_;
    State state_ = State::Closed;
    int fd_ = -1;
    struct Address {
        sockaddr_storage Storage;
        socklen_t Length;
    };
    std::vector<Address> addresses_; // of the host name, tried in turn
    std::size_t nextAddress_ = 0;
    std::string lastError_;
    std::string unsent_;
    double lastReceive_ = 0; // steady seconds at the last bytes received
};

} // namespace orvek
