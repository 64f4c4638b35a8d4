// The real orvek-server on a free port, spoken to over plain sockets as models would.

#include "../support/ServerProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvek::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Connection {
public:
    explicit Connection(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next line without its "\r\n", or nullopt when none comes in time (or the
    // connection ended).
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = 5s) {
        const auto until = Clock::now() + timeout;
        for (;;) {
            const auto end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return line;
            }
            if (!Fill(until)) return std::nullopt;
        }
    }

    // True when nothing arrives within `quiet`.
    bool Silent(std::chrono::milliseconds quiet = 300ms) {
        return buffer_.empty() && !Fill(Clock::now() + quiet);
    }

    // Reads and discards until the server closes the connection; false if it stays open.
    bool EndsWithin(std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (Fill(until))
            buffer_.clear();
        return closed_;
    }

private:
    bool Fill(Clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[65536];
        const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// A model that has connected and named itself; its greeting is checked on the way.
struct Model {
    Model(int port, const std::string& name, const std::string& greeting) : link(port) {
        EXPECT_TRUE(link.Open());
        EXPECT_EQ(link.ReadLine(), greeting);
        link.Send("$$name:" + name + "\r\n");
    }
    Connection link;
};

TEST(ServerEndToEnd, CouplesModelsInTimeOrderAndStopsThem) {
    ServerProcess server({"--port", "0", "--until", "10"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();

    Model a(port, "A", "$$hello:1!!0.00");
    Model b(port, "B", "$$hello:2!!0.00");
    a.link.Send("$$continue:5.00\r\n");
    EXPECT_TRUE(a.link.Silent()); // B may still act at 0
    b.link.Send("$$continue:3.00\r\n");
    EXPECT_EQ(b.link.ReadLine(), "$$continue:3.00");
    // A line in pieces, a bare line feed: B asks for 7, and A, waiting at 5, goes first.
    b.link.Send("$$conti");
    std::this_thread::sleep_for(50ms);
    b.link.Send("nue:7.00\n");
    EXPECT_EQ(a.link.ReadLine(), "$$continue:5.00");
    a.link.Send("$$continue:9.00\r\n");
    EXPECT_EQ(b.link.ReadLine(), "$$continue:7.00");
    // While B runs at 7, A tells of an earlier next event, and B passes it a message.
    a.link.Send("$$newevent:8.00\r\n");
    b.link.Send("$$relay:ship 4 left\r\n$$continue:12.00\r\n");
    EXPECT_EQ(a.link.ReadLine(), "$$from:7.00!!ship 4 left");
    EXPECT_EQ(b.link.ReadLine(), "$$stop:10.00");
    EXPECT_TRUE(a.link.Silent()); // B, told to stop, may still act at 7
    b.link.Send("$$continue:10.00\r\n$$time:\r\n$$clients:\r\n");
    EXPECT_EQ(a.link.ReadLine(), "$$continue:8.00");
    EXPECT_EQ(b.link.ReadLine(), "$$time:8.00");
    EXPECT_EQ(b.link.ReadLine(), "$$clients:2!!A!!B");
    a.link.Send("$$continue:10.00\r\n");
    EXPECT_EQ(a.link.ReadLine(), "$$stop:10.00");
    a.link.Send("$$continue:10.00\r\n");
    EXPECT_EQ(a.link.ReadLine(), "$$continue:10.00");
    EXPECT_EQ(b.link.ReadLine(), "$$continue:10.00");

    const auto log = server.WaitForLog("granted 10.00 to #2 B");
    ASSERT_TRUE(log.has_value()) << server.Log();
    EXPECT_NE(log->find("told #2 B to stop at 10.00 (it asked for 12.00)"), std::string::npos);
    EXPECT_NE(log->find("#2 B relays to 1 client: ship 4 left"), std::string::npos);
}

TEST(ServerEndToEnd, GoesOnWhenAClientLeavesAndRefusesBadLines) {
    ServerProcess server({"--port", "0"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();

    Model a(port, "A", "$$hello:1!!0.00");
    Model b(port, "B", "$$hello:2!!0.00");
    a.link.Send("$$continue:2.00\r\n");
    EXPECT_TRUE(a.link.Silent());

    b.link.Send("$$continue:soon\r\n");
    EXPECT_EQ(b.link.ReadLine(), "$$unknown:$$continue: needs a time such as 12.50");
    b.link.Send(std::string(70000, 'x'));
    EXPECT_EQ(b.link.ReadLine(), "$$unknown:a line has at most 65536 bytes; dropped");
    b.link.Send("\r\n$$time:\r\n");
    EXPECT_EQ(b.link.ReadLine(), "$$time:0.00");

    // B goes in the middle of a line, while A waits on it.
    b.link.Send("$$continue:1.");
    b.link.Close();
    EXPECT_EQ(a.link.ReadLine(), "$$continue:2.00");
    EXPECT_TRUE(server.WaitForLog("#2 B left").has_value()) << server.Log();

    // The server is still there for newcomers.
    Model c(port, "C", "$$hello:3!!2.00");
    c.link.Send("$$time:\r\n"); // answered once its name is known
    EXPECT_EQ(c.link.ReadLine(), "$$time:2.00");
    a.link.Send("$$clients:\r\n");
    EXPECT_EQ(a.link.ReadLine(), "$$clients:2!!A!!C");
}

TEST(ServerEndToEnd, DropsAClientThatDoesNotRead) {
    ServerProcess server({"--port", "0"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();

    Connection reader(port); // reads its greeting, then nothing more
    ASSERT_TRUE(reader.ReadLine().has_value());
    reader.Send("$$time:\r\n"); // an observer: it holds no time back
    Connection sender(port);
    ASSERT_TRUE(sender.ReadLine().has_value());

    const std::string relay = "$$relay:" + std::string(60000, 'r') + "\r\n";
    bool dropped = false;
    for (int i = 0; i < 4000 && !dropped; ++i) { // at most 240 MB, far beyond any socket buffer
        ASSERT_TRUE(sender.Send(relay));
        if (i % 50 == 49) dropped = server.WaitForLog("#1 reads too little", 10ms).has_value();
    }
    ASSERT_TRUE(dropped || server.WaitForLog("#1 reads too little", 2s).has_value())
        << server.Log().substr(0, 2000);
    EXPECT_TRUE(reader.EndsWithin(10s));
    // The sender is still served.
    sender.Send("$$time:\r\n");
    EXPECT_EQ(sender.ReadLine(), "$$time:0.00");
}

TEST(ServerEndToEnd, RefusesToStartWithBadOptions) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--port", "99999"}, 2, "--port needs a port number"},
        {{"--until", "soon"}, 2, "--until needs a time"},
        {{"--host", "localhost", "--port", "0"}, 1, "--host needs a numeric address"},
        {{"--host", "192.0.2.1", "--port", "0"}, 1, "cannot listen on 192.0.2.1"},
    };
    for (const Case& c : cases) {
        ServerProcess server(c.arguments);
        EXPECT_EQ(server.ExitCode(), c.exitCode) << c.arguments[0];
        EXPECT_TRUE(server.WaitForLog(c.message).has_value()) << server.Log();
    }
}

TEST(ServerEndToEnd, WarnsWhenOtherHostsCanConnect) {
    ServerProcess server({"--port", "0", "--host", "0.0.0.0", "--quiet"});
    EXPECT_TRUE(server.WaitForLog("the protocol has no authentication").has_value()) << server.Log();
    const int port = server.Port();
    ASSERT_GT(port, 0);
    Connection client(port);
    EXPECT_EQ(client.ReadLine(), "$$hello:1!!0.00");
    // Quiet: the connection leaves no line in the log.
    EXPECT_FALSE(server.WaitForLog("connected", 300ms).has_value());
}

} // namespace
} // namespace orvek::testing
