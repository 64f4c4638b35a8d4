/*
 * Finds out whether a display can be used by looking at the environment and, for X, by actually
 * connecting. DisplayProblem accepts a chosen Qt platform or a Wayland display by its variable
 * alone. Otherwise it has DISPLAY parsed and tries a local socket or TCP. Each connection is
 * closed at once, as only its success matters.
 */
#include "desktop/DisplayCheck.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvek {
namespace {

// Applies to each address tried, so a host with three silent addresses can take 6 seconds; the
// name lookup is not covered.
constexpr int ConnectTimeoutMs = 2000;

// An unset variable and an empty one give the same result.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool ConnectUnix(const std::string& path, bool abstract) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a NUL byte
    // Keeps one byte spare: with Linux's 108-byte sun_path, a file path may have 107 characters
    // and an abstract name 106.
    if (path.size() + offset >= sizeof(address.sun_path)) {
        close(fd);
        return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // The exact length matters for an abstract name, where every counted byte belongs to the name;
    // passing the whole structure's size would look for a different socket.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return connected;
}

bool ConnectTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool connected = false;
    for (addrinfo* a = found; a != nullptr && !connected; a = a->ai_next) {
        // Non-blocking, so that an unanswered connect is bounded by the poll below and not by the
        // system's much longer timeout.
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            // A refused connection also ends the poll, so SO_ERROR must confirm success. A timeout
            // makes poll return 0, and the next address is tried.
            connected = poll(&wait, 1, ConnectTimeoutMs) == 1 &&
                        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

// DISPLAY is [host]:number[.screen]; without a host (or "unix") the server listens on a local
// socket, otherwise on TCP port 6000 + number.
bool XDisplayReachable(const std::string& display) {
    // The last colon separates the number, so a host may itself contain colons.
    const auto colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    char* end = nullptr;
    const long number = std::strtol(rest.c_str(), &end, 10);
    // strtol stops at the screen's dot: ":0.1" gives 0. The upper limit, 59535, keeps the port
    // within 65535.
    if (end == rest.c_str() || number < 0 || number > 65535 - 6000) return false;
    if (host.empty() || host == "unix") {
        const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
        return ConnectUnix(socketPath, true) || ConnectUnix(socketPath, false);
    }
    // For example, "host:10.0" is tried on port 6010.
    return ConnectTcp(host, 6000 + static_cast<int>(number));
}

} // namespace

std::string DisplayProblem() {
    if (!Variable("QT_QPA_PLATFORM").empty() || !Variable("WAYLAND_DISPLAY").empty()) return {};
    const std::string display = Variable("DISPLAY");
    if (display.empty()) return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    if (!XDisplayReachable(display)) return "no display (the X display \"" + display + "\" cannot be reached)";
    return {};
}

} // namespace orvek
