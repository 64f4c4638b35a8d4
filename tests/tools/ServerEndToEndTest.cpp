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

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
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
    int Descriptor() const { return fd_; }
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

// A model that has connected and named itself; its greeting is checked on the way. Until
// the server has its name it holds no time back, so the model waits for an answer after it.
struct Model {
    Model(int port, const std::string& name, const std::string& greeting) : link(port) {
        EXPECT_TRUE(link.Open());
        EXPECT_EQ(link.ReadLine(), greeting);
        link.Send("$$name:" + name + "\r\n$$time:\r\n");
        EXPECT_TRUE(link.ReadLine().value_or("").starts_with("$$time:"));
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
    EXPECT_EQ(b.link.ReadLine(),
              "$$unknown:$$continue: needs a time from 0.00 to 1000000000000000.00, such as 12.50");
    b.link.Send("$$continue:1e308\r\n\x01\r\n");
    EXPECT_EQ(b.link.ReadLine(),
              "$$unknown:$$continue: needs a time from 0.00 to 1000000000000000.00, such as 12.50");
    EXPECT_EQ(b.link.ReadLine(), "$$unknown:not a message this server knows");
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

TEST(ServerEndToEnd, DropsAClientThatDoesNotReadItsAnswers) {
    ServerProcess server({"--port", "0"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();

    Model reader(port, "R", "$$hello:1!!0.00"); // asks and asks, and reads nothing more
    Model other(port, "O", "$$hello:2!!0.00");
    std::string questions;
    for (int i = 0; i < 7000; ++i)
        questions += "$$time:\r\n";
    bool dropped = false;
    for (int i = 0; i < 2000 && !dropped; ++i) { // far beyond any socket buffer
        if (!reader.link.Send(questions)) break;
        if (i % 20 == 19) dropped = server.WaitForLog("#1 reads too little", 10ms).has_value();
    }
    ASSERT_TRUE(dropped || server.WaitForLog("#1 reads too little", 5s).has_value())
        << server.Log().substr(0, 2000);
    EXPECT_TRUE(reader.link.EndsWithin(10s));
    other.link.Send("$$time:\r\n");
    EXPECT_EQ(other.link.ReadLine(), "$$time:0.00");
}

// A model reads only while it waits for a grant. A flood relayed to it must wait in the
// flooder's connection (whose sends block), not cost the model its connection.
TEST(ServerEndToEnd, HoldsAFloodBackInsteadOfDroppingItsReceiver) {
    ServerProcess server({"--port", "0", "--quiet"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();

    Model busy(port, "Busy", "$$hello:1!!0.00");
    Model flooder(port, "Flood", "$$hello:2!!0.00");
    flooder.link.Send("$$continue:1000.00\r\n"); // waits, so it holds no time back
    ::fcntl(flooder.link.Descriptor(), F_SETFL, ::fcntl(flooder.link.Descriptor(), F_GETFL) | O_NONBLOCK);
    const std::string relay = "$$relay:" + std::string(60000, 'r') + "\r\n";
    constexpr std::size_t cap = std::size_t{256} << 20;
    std::size_t sent = 0;
    std::size_t offset = 0;
    const auto start = Clock::now();
    auto stalledSince = start;
    while (sent < cap && Clock::now() - stalledSince < 1s && Clock::now() - start < 15s) {
        const ssize_t n =
            ::send(flooder.link.Descriptor(), relay.data() + offset, relay.size() - offset, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            offset = (offset + static_cast<std::size_t>(n)) % relay.size();
            stalledSince = Clock::now();
        } else {
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_LT(sent, cap) << "the flooder was never held back";
    // The model that did not read is still there and gets the messages whole, in order.
    const auto first = busy.link.ReadLine();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, "$$from:0.00!!" + std::string(60000, 'r'));
    busy.link.Send("$$continue:1.00\r\n");
    std::optional<std::string> line;
    while ((line = busy.link.ReadLine(3s)) && line->starts_with("$$from:")) {
    }
    ASSERT_TRUE(line.has_value()) << "no grant after the relayed lines";
    EXPECT_EQ(*line, "$$continue:1.00");
    EXPECT_FALSE(server.WaitForLog("reads too little", 100ms).has_value()) << server.Log().substr(0, 2000);
}

TEST(ServerEndToEnd, IdleConnectionsNeitherHoldTimeNorKeepModelsOut) {
    ServerProcess server({"--port", "0", "--quiet"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();

    Model model(port, "M", "$$hello:1!!0.00");
    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < 600; ++i) {
        idle.push_back(std::make_unique<Connection>(port));
        ASSERT_TRUE(idle.back()->Open());
    }
    // They hold no time back, and the last of them were let in in place of the first.
    model.link.Send("$$continue:3.00\r\n");
    EXPECT_EQ(model.link.ReadLine(), "$$continue:3.00");
    EXPECT_TRUE(idle.back()->ReadLine().value_or("").starts_with("$$hello:601!!"));
    EXPECT_TRUE(idle.front()->ReadLine().value_or("").starts_with("$$hello:2!!"));
    // Made room for a later one, or reached its join timeout first (the connections come
    // slowly once the listening queue is full): either way it is told before it is closed.
    EXPECT_TRUE(idle.front()->ReadLine().value_or("").starts_with("$$unknown:"));
    EXPECT_TRUE(idle.front()->EndsWithin(5s));
    Model late(port, "Late", "$$hello:602!!3.00");
    model.link.Send("$$clients:\r\n");
    EXPECT_EQ(model.link.ReadLine(), "$$clients:2!!M!!Late");
}

TEST(ServerEndToEnd, SaysSoWhenItIsFullOfModels) {
    ServerProcess server({"--port", "0", "--quiet"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();

    std::vector<std::unique_ptr<Model>> models;
    for (int i = 0; i < 500; ++i)
        models.push_back(std::make_unique<Model>(port, "m" + std::to_string(i),
                                                 "$$hello:" + std::to_string(i + 1) + "!!0.00"));
    models.back()->link.Send("$$clients:\r\n");
    ASSERT_TRUE(models.back()->link.ReadLine().value_or("").starts_with("$$clients:500!!"));
    Connection refused(port);
    ASSERT_TRUE(refused.Open());
    EXPECT_EQ(refused.ReadLine(),
              "$$unknown:the server is full (500 clients are connected); try again later");
    EXPECT_TRUE(refused.EndsWithin(5s));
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
        {{"--host", "localhost", "--port", "0"}, 2, "--host needs a numeric address"},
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
