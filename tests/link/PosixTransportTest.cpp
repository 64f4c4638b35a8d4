// The headless program's socket against a peer on this machine: what it hears reaches the
// link, and a peer that goes away, however it goes, ends the connection once and leaves
// nothing to wait for (a wait that kept waking would burn a core for the rest of the run).

#include <orvek/link/ModelLink.h>
#include <orvek/link/PosixTransport.h>

#include "../kernel/KernelFixture.h"
#include "../support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

namespace orvek::testing {
namespace {

// The peer's end of an accepted connection.
struct Peer {
    explicit Peer(int descriptor) : fd(descriptor) {}
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Send(const std::string& bytes) const {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // Closes with a reset instead of an orderly end.
    void Reset() {
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        Close();
    }
    int fd;
};

// A model's link over the plain socket; each is the kernel's link while it lives.
struct Client {
    Client() {
        auto owned = std::make_unique<PosixTransport>(link);
        transport = owned.get();
        link.SetTransport(std::move(owned));
    }
    ModelLink link;
    PosixTransport* transport = nullptr;
};

class PosixTransportTest : public KernelTest {
protected:
    LoopbackListener listener;

    void SetUp() override { ASSERT_NE(listener.Port(), 0); }

    // Connects the client to the listener; the accepted end, or -1.
    int Connect(Client& client) {
        client.transport->Connect("127.0.0.1", listener.Port());
        const int peer = listener.Accept();
        for (int i = 0; i < 10 && !client.transport->Connected() && client.transport->Poll(2000); ++i) {
        }
        return client.transport->Connected() ? peer : -1;
    }

    // Polls until the connection has ended; the number of polls that returned with the
    // connection still open (each waits up to 2 s, so a few mean it waited, not spun).
    static int PollsUntilClosed(Client& client) {
        int polls = 0;
        while (!client.transport->Closed() && polls < 20 && client.transport->Poll(2000))
            ++polls;
        return polls;
    }
};

TEST_F(PosixTransportTest, HandsWhatArrivesToTheLinkJoinedAcrossReceives) {
    Client client;
    ModelLink& link = client.link;
    PosixTransport* transport = client.transport;
    Peer peer(Connect(client));
    ASSERT_GE(peer.fd, 0);
    ASSERT_TRUE(peer.Send("$$hel"));
    EXPECT_TRUE(transport->Poll(2000));
    EXPECT_EQ(link.ModelId(), "");
    ASSERT_TRUE(peer.Send("lo:7!!0.00\r\n"));
    for (int i = 0; i < 10 && link.ModelId().empty(); ++i)
        transport->Poll(2000);
    EXPECT_EQ(link.ModelId(), "7");
    // The link answered the greeting through the socket.
    char answer[64] = {};
    const ssize_t got = ::recv(peer.fd, answer, sizeof answer - 1, 0);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(answer, static_cast<std::size_t>(got)).rfind("$$name:", 0), 0u) << answer;
}

TEST_F(PosixTransportTest, ALineWithoutItsEndIsTakenAsWholeOnceTheServerIsQuiet) {
    Client client;
    Peer peer(Connect(client));
    ASSERT_GE(peer.fd, 0);
    ASSERT_TRUE(peer.Send("$$hello:7!!0.00")); // and nothing more
    ASSERT_TRUE(client.transport->Poll(2000));
    EXPECT_EQ(client.link.ModelId(), ""); // its end may still come
    EXPECT_TRUE(client.link.WaitsForLineEnd());
    // The polls wait out the quiet time, not their whole timeout.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10 && client.link.ModelId().empty(); ++i)
        client.transport->Poll(2000);
    EXPECT_EQ(client.link.ModelId(), "7");
    EXPECT_FALSE(client.link.WaitsForLineEnd());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST_F(PosixTransportTest, APeerThatGoesAwayEndsTheConnectionOnceAndLeavesNothingToWaitFor) {
    struct Case {
        const char* name;
        void (*leave)(Peer&);
    };
    const Case cases[] = {
        {"closes", [](Peer& peer) { peer.Close(); }},
        {"shuts its sending side only", [](Peer& peer) { ::shutdown(peer.fd, SHUT_WR); }},
        {"resets", [](Peer& peer) { peer.Reset(); }},
        {"says something, then closes",
         [](Peer& peer) {
             peer.Send("$$time:1.00\r\n");
             peer.Close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        Peer peer(Connect(client));
        ASSERT_GE(peer.fd, 0);
        // The model has something unsent or in flight when the peer goes.
        EXPECT_NE(client.transport->SendStr("$$continue:1.00\r\n"), -1);
        c.leave(peer);
        EXPECT_LE(PollsUntilClosed(client), 2);
        EXPECT_TRUE(client.transport->Closed());
        EXPECT_NE(client.link.FailureText().find("closed the connection"), std::string::npos)
            << client.link.FailureText();
        // No socket is left: the program's wait ends instead of waking for ever.
        EXPECT_FALSE(client.transport->Poll(2000));
        EXPECT_EQ(client.transport->SendStr("$$continue:2.00\r\n"), -1);
    }
}

TEST_F(PosixTransportTest, APortNobodyListensOnFailsTheConnection) {
    std::uint16_t port = 0;
    {
        LoopbackListener gone;
        port = gone.Port();
    }
    Client client;
    client.transport->Connect("127.0.0.1", port);
    EXPECT_LE(PollsUntilClosed(client), 2);
    EXPECT_FALSE(client.transport->Connected());
    EXPECT_TRUE(client.transport->Closed());
    EXPECT_NE(client.link.FailureText().find("failed"), std::string::npos) << client.link.FailureText();
    EXPECT_FALSE(client.transport->Poll(2000));
}

} // namespace
} // namespace orvek::testing
