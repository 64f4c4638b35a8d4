// The desktop program's socket to a server, against a peer on this machine: a message whose
// line end never comes is still heard once the server has been quiet for a while.

#include <orvek/link/ModelLink.h>
#include "desktop/TModelSocket.h"

#include "../kernel/KernelFixture.h"
#include "../support/LoopbackListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace orvek::testing {
namespace {

class ModelSocketTest : public KernelTest {
protected:
    LoopbackListener listener;
    ModelLink link;
    TModelSocket* socket = nullptr;
    int peer = -1;

    void SetUp() override {
        ASSERT_NE(listener.Port(), 0);
        auto owned = std::make_unique<TModelSocket>(link);
        socket = owned.get();
        link.SetTransport(std::move(owned));
        socket->Connect("127.0.0.1", listener.Port());
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(Within(2000, [this] { return socket->Connected(); }));
    }
    void TearDown() override {
        if (peer >= 0) ::close(peer);
    }
    // Runs the event loop until `done` or `ms` have passed; whether it was done.
    static bool Within(int ms, const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    void Send(const std::string& bytes) const {
        ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
};

TEST_F(ModelSocketTest, ALineWithoutItsEndIsTakenAsWholeOnceTheServerIsQuiet) {
    Send("$$hello:7!!0.00"); // and nothing more
    ASSERT_TRUE(Within(2000, [this] { return link.WaitsForLineEnd() || !link.ModelId().empty(); }));
    QElapsedTimer quiet;
    quiet.start();
    EXPECT_TRUE(Within(2000, [this] { return link.ModelId() == "7"; }));
    EXPECT_GE(quiet.elapsed(), ModelLink::LineQuietMs / 2); // not before the server fell quiet
    EXPECT_FALSE(link.WaitsForLineEnd());
}

TEST_F(ModelSocketTest, ALineThatEndsInTimeIsOneLine) {
    Send("$$hel");
    ASSERT_TRUE(Within(2000, [this] { return link.WaitsForLineEnd(); }));
    Send("lo:8!!0.00\n");
    EXPECT_TRUE(Within(2000, [this] { return link.ModelId() == "8"; }));
}

} // namespace
} // namespace orvek::testing
