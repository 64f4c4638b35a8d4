// halvo-batch coupled to a coordinating server over real TCP on loopback: a scripted server
// in a thread of the test paces it, trickles, floods, goes away, or never answers.

#include "BatchRunner.h"
#include "../support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvo::testing {
namespace {

// A server for one client on a free loopback port. `answer` gets every line the client sends
// (without its line end) and returns what to send back; `nullopt`-like: an answer "CLOSE"
// closes the connection instead. `trickle` sends everything one byte at a time.
class ScriptedServer {
public:
    std::string greeting = "$$hello:1!!0.00\r\n";
    std::function<std::string(const std::string&, int)> answer; // (line, its number from 1)
    bool trickle = false;
    bool silent = false;            // accepts and never says a word
    std::vector<std::string> lines; // what the client sent, in order (read after Join)

    ScriptedServer() {
        if (!listener_.Listening()) ADD_FAILURE() << "cannot listen: " << std::strerror(errno);
    }
    ~ScriptedServer() { Join(); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(listener_.Port()); }
    void Start() {
        thread_ = std::thread([this] { Serve(); });
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    void Send(int client, const std::string& bytes) {
        if (!trickle) {
            (void)!::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            return;
        }
        for (char c : bytes)
            (void)!::send(client, &c, 1, MSG_NOSIGNAL);
    }
    void Serve() {
        pollfd waiting{listener_.Fd(), POLLIN, 0};
        if (::poll(&waiting, 1, 20000) != 1) return;
        const int client = listener_.Accept();
        if (client < 0) return;
        if (!silent) Send(client, greeting);
        std::string buffer;
        char chunk[4096];
        for (;;) {
            pollfd entry{client, POLLIN, 0};
            if (::poll(&entry, 1, 20000) != 1) break;
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t end;
            bool closed = false;
            while (!closed && (end = buffer.find("\r\n")) != std::string::npos) {
                lines.push_back(buffer.substr(0, end));
                buffer.erase(0, end + 2);
                if (silent || !answer) continue;
                const std::string reply = answer(lines.back(), static_cast<int>(lines.size()));
                if (reply == "CLOSE")
                    closed = true;
                else
                    Send(client, reply);
            }
            if (closed) break;
        }
        ::close(client);
    }

    orvek::testing::LoopbackListener listener_;
    std::thread thread_;
};

// Grants every request for the time asked, as a server with one client does.
std::string Grant(const std::string& line, int) {
    return line.starts_with("$$continue:") ? line + "\r\n" : "";
}

std::string Uncoupled(const std::string& arguments) {
    std::string output;
    EXPECT_EQ(RunBatch(arguments, output), 0);
    return output;
}

TEST(CoupledBatchTest, AGrantingServerPacesEveryEventAndChangesNothingElse) {
    ScriptedServer server;
    server.answer = Grant;
    server.Start();
    std::string output, errors;
    EXPECT_EQ(RunBatch("--quiet --json --until 500 --server " + server.Address(), output, &errors), 0)
        << errors;
    server.Join();
    EXPECT_EQ(output, Uncoupled("--quiet --json --until 500"));
    // The name, then one request for every event of the same run uncoupled, at its time and
    // in its order (its trace's "is current now" lines), and one for the stop time.
    std::vector<std::string> expected{"$$name:halvo"};
    std::istringstream trace(Uncoupled("--quiet --until 500 --trace -"));
    for (std::string line; std::getline(trace, line);) {
        const auto at = line.find(" is current now");
        if (at == std::string::npos) continue;
        const auto slash = line.find('/');
        std::string time = line.substr(slash + 1);
        time = time.substr(time.find_first_not_of(' '));
        expected.push_back("$$continue:" + time.substr(0, time.find(' ')));
    }
    expected.push_back("$$continue:500.00");
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(server.lines, expected);
}

TEST(CoupledBatchTest, ATricklingServerAndAHugeLineChangeNothing) {
    struct Case {
        const char* name;
        bool trickle;
        std::string before; // sent before the greeting's grants
    };
    const Case cases[] = {
        {"one byte at a time", true, ""},
        {"a line of 10 MB first", false, std::string(10 << 20, 'x') + "\r\n"},
        // Without a CR inside: a CR ends a line, and "$$?" with no number would lose the rest
        // of its receive, the greeting with it (the link's rule for a bad number).
        {"binary garbage first", false, std::string("\0\xff\x01$$?\0!!\x7f\x1b", 10) + "\r\n"},
    };
    const std::string expected = Uncoupled("--quiet --json --until 200");
    for (const Case& c : cases) {
        ScriptedServer server;
        server.trickle = c.trickle;
        server.greeting = c.before + server.greeting;
        server.answer = Grant;
        server.Start();
        std::string output, errors;
        EXPECT_EQ(RunBatch("--quiet --json --until 200 --server " + server.Address(), output, &errors), 0)
            << c.name << ": " << errors;
        EXPECT_EQ(output, expected) << c.name;
    }
}

TEST(CoupledBatchTest, AServerThatGoesOrIsNotThereEndsTheRunWithExitCode3) {
    {
        ScriptedServer server;
        server.answer = [](const std::string& line, int number) {
            return number >= 20 ? std::string("CLOSE") : Grant(line, number);
        };
        server.Start();
        std::string output, errors;
        EXPECT_EQ(RunBatch("--quiet --until 500 --server " + server.Address(), output, &errors), 3);
        EXPECT_NE(errors.find("halvo-batch: The simulation server 127.0.0.1:"), std::string::npos) << errors;
        EXPECT_NE(errors.find("closed the connection. The run ends at time"), std::string::npos) << errors;
        EXPECT_EQ(output.find("Clock 500.00"), std::string::npos) << output; // it ended before
        EXPECT_NE(output.find("Clock "), std::string::npos) << output;       // with its summary
    }
    {
        std::string address;
        {
            ScriptedServer gone; // a port that was free a moment ago, with nobody listening now
            address = gone.Address();
        }
        std::string output, errors;
        EXPECT_EQ(RunBatch("--quiet --until 500 --server " + address, output, &errors), 3);
        EXPECT_NE(errors.find("failed: Connection refused. The run ends."), std::string::npos) << errors;
        EXPECT_NE(output.find("Clock 0.00"), std::string::npos) << output;
    }
}

TEST(CoupledBatchTest, AServerThatNeverAnswersKeepsTheRunWaitingUntilASignalEndsIt) {
    ScriptedServer server;
    server.silent = true;
    server.Start();
    std::string output, errors;
    EXPECT_EQ(RunCommand("timeout --preserve-status -s TERM 1 " + std::string(HALVO_BATCH) +
                             " --quiet --until 500 --server " + server.Address(),
                         output, &errors),
              128 + SIGTERM)
        << errors;
    EXPECT_NE(output.find("Clock 0.00"), std::string::npos) << output;
}

} // namespace
} // namespace halvo::testing
