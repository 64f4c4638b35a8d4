// orvek-server: a reference coordinating server for Orvek models. The rules live in the
// Coordinator; this file only carries bytes between it and the sockets.

#include "orvek-server/ServerOptions.h"

#include <orvek/kernel/TextFormat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace orvek::server {
namespace {

// What one client may leave unread before it is dropped: a client that does not read must
// not make the server keep everything the others send it.
constexpr qint64 MaxUnsent = 1 << 20;
// Connections at one time: each costs a descriptor and up to a line of buffer.
constexpr std::size_t MaxConnections = 500;
constexpr qint64 ReadChunk = 65536;

// Drives the Coordinator from Qt's event loop: socket signals and one timer call into it, and
// Flush then carries out what it has left to send and log. A call that may leave output must be
// followed by Flush, or the lines would wait for some later event and the timer would keep an
// outdated deadline.
class Server {
public:
    explicit Server(const ServerOptions& options) : options_(options), coordinator_(options.Coordinator) {
        clock_.start();
        // One shot is enough, because the Flush after each Tick sets the timer again from the next
        // deadline.
        tick_.setSingleShot(true);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            coordinator_.Tick(Now());
            Flush();
        });
        QObject::connect(&listener_, &QTcpServer::newConnection, [this] { Accept(); });
    }

    bool Listen(std::string& error) {
        QHostAddress address;
        // setAddress only parses numeric addresses and looks up no names, so "localhost" is
        // refused here.
        if (!address.setAddress(QString::fromStdString(options_.Host))) {
            error = "--host needs a numeric address such as 127.0.0.1, 0.0.0.0 or ::, not \"" +
                    options_.Host + "\"";
            return false;
        }
        if (!listener_.listen(address, static_cast<quint16>(options_.Port))) {
            error = "cannot listen on " + options_.Host + " port " + std::to_string(options_.Port) + ": " +
                    listener_.errorString().toStdString();
            return false;
        }
        // The port is asked of the listener, since with --port 0 the system has picked one that
        // options_ does not know.
        Print("listening on " + options_.Host + " port " + std::to_string(listener_.serverPort()) +
              (options_.Coordinator.Until
                   ? ", stopping every model at " + orvek::FormatFixed(*options_.Coordinator.Until, 2)
                   : std::string()));
        if (!address.isLoopback())
            Print("other hosts can connect: the protocol has no authentication, so anyone who reaches this "
                  "port can take part, hold the time back and send the models messages");
        return true;
    }

private:
    // Seconds since the constructor started the clock: 1,500,000,000 ns gives 1.5. Deadlines from
    // the coordinator are on this same scale, which Flush relies on when it subtracts.
    double Now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1E9; }

    void Accept() {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied until it gives null.
        while (QTcpSocket* socket = listener_.nextPendingConnection()) {
            const std::string from = socket->peerAddress().toString().toStdString() + " port " +
                                     std::to_string(socket->peerPort());
            if (sockets_.size() >= MaxConnections) {
                Print("refused a connection from " + from + ": " + std::to_string(MaxConnections) +
                      " clients are connected");
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // Once this much lies unread Qt stops taking bytes from the system, and the rest waits
            // on the connection instead of growing this process.
            socket->setReadBufferSize(ReadChunk);
            const ClientId id = coordinator_.Join(Now(), from);
            // Must come before Flush, which drops lines whose receiver is not in the map, the
            // greeting from Join among them.
            sockets_[id] = socket;
            // The handlers keep the id and not the pointer: one that runs after the client has
            // gone finds no entry and returns.
            QObject::connect(socket, &QTcpSocket::readyRead, [this, id] { Read(id); });
            QObject::connect(socket, &QTcpSocket::disconnected, [this, id] { Gone(id, {}); });
            Flush();
            Read(id); // bytes that came with the connection
        }
    }

    void Read(ClientId id) {
        const auto found = sockets_.find(id);
        if (found == sockets_.end()) return;
        QTcpSocket* socket = found->second;
        while (socket->bytesAvailable() > 0) {
            const QByteArray bytes = socket->read(ReadChunk);
            if (bytes.isEmpty()) break;
            coordinator_.Receive(
                id, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), Now());
            Flush();
            if (sockets_.find(id) == sockets_.end()) return; // dropped while flushing
        }
    }

    // The client is gone, or is sent away with `reason`.
    void Gone(ClientId id, const std::string& reason) {
        // The disconnected signal and a removal by Flush may both lead here; whichever comes
        // second finds no entry and stops.
        const auto found = sockets_.find(id);
        if (found == sockets_.end()) return;
        QTcpSocket* socket = found->second;
        // Erased before Leave and the Flush below, so nothing more is written to this socket and a
        // nested call cannot remove it twice.
        sockets_.erase(found);
        // Its destructor and abort() would report the disconnection once more.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        if (!reason.empty()) {
            Print("#" + std::to_string(id) + " " + reason);
            socket->abort();
        }
        // Deletion waits for the event loop, because Gone may be running inside this socket's own
        // signal, or beneath a Read or Flush that still uses the pointer.
        socket->deleteLater();
        coordinator_.Leave(id, Now());
        Flush();
    }

    void Flush() {
        if (flushing_) return; // the outer round picks up what this one would have sent
        flushing_ = true;
        std::vector<ClientId> slow;
        // Writing can end a connection and so run Gone, whose Leave may produce new lines while
        // its nested Flush returns at once. Hence the rounds go on until one finds no output.
        for (bool more = true; more;) {
            for (const std::string& line : coordinator_.TakeLog())
                if (!options_.Quiet) Print(line);
            std::vector<Outgoing> output = coordinator_.TakeOutput();
            more = !output.empty();
            for (const Outgoing& out : output) {
                const auto found = sockets_.find(out.To);
                if (found == sockets_.end()) continue;
                QTcpSocket* socket = found->second;
                socket->write(out.Line.data(), static_cast<qint64>(out.Line.size()));
                socket->flush();
                // Measured after flush(), so only what the system would not take counts; exactly
                // 1,048,576 bytes is still allowed. The client is only noted here, once, however
                // many lines it has in this batch.
                if (socket->bytesToWrite() > MaxUnsent &&
                    std::find(slow.begin(), slow.end(), out.To) == slow.end())
                    slow.push_back(out.To);
            }
        }
        flushing_ = false;
        // Done after flushing_ is cleared, since Gone calls Flush itself to send what the
        // departure brings about.
        for (const ClientId id : slow)
            Gone(id, "reads too little of what it is sent: disconnected");
        if (const std::optional<double> next = coordinator_.NextDeadline()) {
            const double wait = std::max(0.0, *next - Now());
            // The cast cuts off fractions, so 1 ms is added to avoid waking before the deadline:
            // 0.0305 s would give 30 ms, and becomes 31. A deadline already past gives 1 ms.
            tick_.start(static_cast<int>(wait * 1000) + 1);
        } else {
            tick_.stop();
        }
    }

    static void Print(const std::string& line) {
        std::fprintf(stderr, "orvek-server: %s\n", line.c_str());
        std::fflush(stderr);
    }

    ServerOptions options_;
    Coordinator coordinator_;
    QTcpServer listener_;
    QTimer tick_;
    QElapsedTimer clock_;
    // An entry is taken out before its socket is deleted, so a pointer found here can be used.
    std::map<ClientId, QTcpSocket*> sockets_;
    bool flushing_ = false;
};

} // namespace
} // namespace orvek::server

int main(int argc, char** argv) {
    using namespace orvek::server;
    std::signal(SIGPIPE, SIG_IGN); // a client gone mid-write is seen on its socket, not as a signal
    // Made before the Server, whose timer and sockets need it for their events, and therefore
    // destroyed after it.
    QCoreApplication application(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<ServerOptions> options = ParseServerOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "orvek-server: %s\n%s", error.c_str(), ServerUsage("orvek-server").c_str());
        // The exit status tells the cases apart: 2 for a bad command line, 1 when listening fails,
        // 0 after printing the help.
        return 2;
    }
    if (options->Help) {
        std::fputs(ServerUsage("orvek-server").c_str(), stdout);
        return 0;
    }
    Server server(*options);
    if (!server.Listen(error)) {
        std::fprintf(stderr, "orvek-server: %s\n", error.c_str());
        return 1;
    }
    return QCoreApplication::exec();
}
