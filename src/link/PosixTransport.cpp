/*
 * Carries the model's text over a non-blocking TCP socket and reports to link_ what becomes of the
 * connection. Connect resolves the host and starts on its addresses; repeated Poll calls then
 * finish the connection, send waiting text and hand received bytes to link_. SendStr queues text
 * and sends what the socket takes at once. Shut is the common way to the closed state, and Lose
 * adds the report to link_.
 */
#include <orvek/link/PosixTransport.h>

#include <orvek/link/ModelLink.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

namespace orvek {
namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

PosixTransport::~PosixTransport() {
    Shut();
}

// The name lookup blocks the caller. Failure, or an immediate connection, is reported to link_
// before this returns.
void PosixTransport::Connect(const std::string& host, std::uint16_t port) {
    Shut();
    addresses_.clear();
    nextAddress_ = 0;
    unsent_.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        link_.RegisterConnection(status, ::gai_strerror(status));
        return;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        Address address{};
        // Copied because the list is freed below, while later attempts from Poll still need the
        // addresses.
        std::memcpy(&address.Storage, a->ai_addr, a->ai_addrlen);
        address.Length = a->ai_addrlen;
        addresses_.push_back(address);
    }
    ::freeaddrinfo(found);
    lastError_ = "no address";
    state_ = State::Connecting;
    TryNextAddress();
}

// Each address the name has, in turn, until one takes the connection.
void PosixTransport::TryNextAddress() {
    while (nextAddress_ < addresses_.size()) {
        // Moves on before the attempt, so a call from Poll after a failure starts with the
        // following address.
        const Address& address = addresses_[nextAddress_++];
        fd_ = ::socket(address.Storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            lastError_ = std::strerror(errno);
            continue;
        }
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address.Storage), address.Length) == 0) {
            ConnectionMade();
            return;
        }
        if (errno == EINPROGRESS) return; // Poll finishes it
        lastError_ = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
    }
    state_ = State::Closed;
    link_.RegisterConnection(1, lastError_);
}

void PosixTransport::ConnectionMade() {
    state_ = State::Open;
    link_.RegisterConnection(0, "");
}

// The text is taken whole or refused with -1 when it would exceed MaxUnsent. A returned size means
// accepted, not yet sent: part may still wait in unsent_.
long PosixTransport::SendStr(const std::string& text) {
    if (state_ != State::Open || unsent_.size() + text.size() > MaxUnsent) return -1;
    unsent_ += text;
    if (!Flush()) return -1;
    return static_cast<long>(text.size());
}

void PosixTransport::Close() {
    Shut();
}

void PosixTransport::Shut() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = State::Closed;
    unsent_.clear();
}

// Sends what the socket takes now; the rest waits for Poll. False when the connection broke.
bool PosixTransport::Flush() {
    while (!unsent_.empty()) {
        // MSG_NOSIGNAL turns a write to a broken connection into an error here instead of a
        // SIGPIPE that would end the program.
        const ssize_t sent = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            Lose(std::strerror(errno));
            return false;
        }
        unsent_.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
}

// False means there was no socket to wait on at the start; a connection lost during the call still
// returns true.
bool PosixTransport::Poll(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd entry{fd_, 0, 0};
    // POLLOUT is asked for only while text waits, since an idle socket is nearly always writable
    // and poll would return at once.
    entry.events =
        state_ == State::Connecting ? POLLOUT : static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT));
    // The start of a line is taken as whole once the server has been quiet for a while.
    const bool lineWaits = state_ == State::Open && link_.WaitsForLineEnd();
    if (lineWaits) {
        const double quietLeft = lastReceive_ + ModelLink::LineQuietMs / 1000.0 - SteadySeconds();
        // With 30 ms of quiet left and a timeout of 100, poll waits 30. Rounding up avoids waking
        // just short of the deadline. timeoutMs must not be negative, or the clamp bounds cross.
        timeoutMs = std::clamp(static_cast<int>(std::ceil(quietLeft * 1000)), 0, timeoutMs);
    }
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready == 0 && lineWaits && SteadySeconds() - lastReceive_ >= ModelLink::LineQuietMs / 1000.0) {
        link_.LineQuiet();
        return true;
    }
    if (ready <= 0) return true; // time is up, or a signal came
    if (state_ == State::Connecting) {
        // Readiness only says the attempt is over; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) {
            ConnectionMade();
            return true;
        }
        lastError_ = std::strerror(error);
        ::close(fd_);
        fd_ = -1;
        TryNextAddress();
        return true;
    }
    // A failed Flush has already closed the socket, so there is nothing left to read.
    if ((entry.revents & POLLOUT) != 0 && !Flush()) return true;
    if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadAvailable();
    return true;
}

void PosixTransport::ReadAvailable() {
    char buffer[ReceiveSize];
    // The limit keeps a steady sender from holding Poll; what remains is found by the next call.
    // The state is checked again because handling a message can send a reply, and a failed send
    // closes the socket.
    for (int i = 0; i < ReceivesPerPoll && state_ == State::Open; ++i) {
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
        if (received > 0) {
            lastReceive_ = SteadySeconds();
            link_.CheckServerAnswer(std::string_view(buffer, static_cast<std::size_t>(received)));
            continue;
        }
        if (received == 0) {
            Lose("");
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Lose(std::strerror(errno));
        }
        return;
    }
}

void PosixTransport::Lose(const std::string& reason) {
    // Closed before the report, so link_ already sees the closed state when it is called.
    Shut();
    link_.ConnectionClosed(reason);
}

} // namespace orvek
