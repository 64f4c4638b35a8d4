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
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvek::server {
namespace {

// What one client may leave unread of the server's own answers to it before it is dropped:
// a client that asks and does not read must not make the server keep everything.
constexpr qint64 MaxUnsent = 1 << 20;
// Relayed lines a client has not read yet: beyond this, the senders relaying to it are not
// read until it has taken half of them. A model reads only while it waits for a grant, so
// others' messages pile up for it; it is never dropped for them.
constexpr qint64 RelayBacklog = 256 << 10;
constexpr qint64 ReadChunk = 65536;

class Server {
public:
    explicit Server(const ServerOptions& options) : options_(options), coordinator_(options.Coordinator) {
        clock_.start();
        tick_.setSingleShot(true);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            coordinator_.Tick(Now());
            Flush();
            ReadWhatMayBeRead();
        });
        QObject::connect(&listener_, &QTcpServer::newConnection, [this] { Accept(); });
    }

    bool Listen(std::string& error) {
        QHostAddress address;
        if (!address.setAddress(QString::fromStdString(options_.Host))) {
            error = "--host needs a numeric address such as 127.0.0.1, 0.0.0.0 or ::, not \"" +
                    options_.Host + "\"";
            return false;
        }
        // Connections that arrive faster than they are taken wait in the system's queue; a
        // short one makes the next client's connection attempt wait a second to try again.
        listener_.setListenBacklogSize(static_cast<int>(options_.Coordinator.MaxClients));
        if (!listener_.listen(address, static_cast<quint16>(options_.Port))) {
            error = "cannot listen on " + options_.Host + " port " + std::to_string(options_.Port) + ": " +
                    listener_.errorString().toStdString();
            return false;
        }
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
    // One client's socket, and what of the bytes written to it are relayed lines not yet
    // sent: the bytes it has left unsent are the newest ones written.
    struct Connection {
        QTcpSocket* Socket = nullptr;
        qint64 Written = 0;                           // bytes handed to the socket so far
        std::deque<std::pair<qint64, qint64>> Relays; // end (in Written) and size of each relayed line
        qint64 RelayUnsent = 0;
        std::set<ClientId> HeldOn; // recipients whose relay backlog keeps this sender unread
    };

    double Now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1E9; }

    void Accept() {
        while (QTcpSocket* socket = listener_.nextPendingConnection()) {
            const std::string from = socket->peerAddress().toString().toStdString() + " port " +
                                     std::to_string(socket->peerPort());
            const ClientId id = coordinator_.Join(Now(), from);
            if (id == 0) {
                // Said before closing, so the client does not take it for a server that went away.
                socket->setReadBufferSize(ReadChunk);
                const std::string refusal = coordinator_.CapacityRefusal();
                socket->write(refusal.data(), static_cast<qint64>(refusal.size()));
                CloseAfterWriting(socket);
                Flush();
                continue;
            }
            socket->setReadBufferSize(ReadChunk);
            connections_[id].Socket = socket;
            QObject::connect(socket, &QTcpSocket::readyRead, [this, id] { Read(id); });
            QObject::connect(socket, &QTcpSocket::disconnected, [this, id] { Gone(id, {}); });
            QObject::connect(socket, &QTcpSocket::bytesWritten, [this, id] { Sent(id); });
            Flush();
            Read(id); // bytes that came with the connection
        }
    }

    static void CloseAfterWriting(QTcpSocket* socket) {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost(); // sends what is queued, then closes
        if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
    }

    bool MayRead(ClientId id, const Connection& connection) const {
        return connection.HeldOn.empty() && coordinator_.MayRead(id, Now());
    }

    void Read(ClientId id) {
        for (;;) {
            const auto found = connections_.find(id);
            if (found == connections_.end()) return; // dropped while flushing
            QTcpSocket* socket = found->second.Socket;
            // Unread bytes stay in the socket: once its buffer is full, TCP makes the sender wait.
            if (socket->bytesAvailable() <= 0 || !MayRead(id, found->second)) return;
            const QByteArray bytes = socket->read(ReadChunk);
            if (bytes.isEmpty()) return;
            coordinator_.Receive(
                id, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), Now());
            Flush();
        }
    }

    // Senders that were held back may be read again when their budget came back or the
    // backlog they waited for was taken.
    void ReadWhatMayBeRead() {
        std::vector<ClientId> ids;
        for (auto& [id, connection] : connections_) {
            std::erase_if(connection.HeldOn, [this](ClientId recipient) {
                const auto found = connections_.find(recipient);
                return found == connections_.end() || found->second.RelayUnsent <= RelayBacklog / 2;
            });
            if (connection.Socket->bytesAvailable() > 0) ids.push_back(id);
        }
        for (const ClientId id : ids)
            Read(id);
    }

    // Some of what was written to the client has gone out.
    void Sent(ClientId id) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) return;
        Connection& connection = found->second;
        const qint64 sent = connection.Written - connection.Socket->bytesToWrite();
        while (!connection.Relays.empty() && connection.Relays.front().first <= sent) {
            connection.RelayUnsent -= connection.Relays.front().second;
            connection.Relays.pop_front();
        }
        if (connection.RelayUnsent <= RelayBacklog / 2) QueueReading();
    }

    // Not from inside a write: the senders are read on the next round of the loop.
    void QueueReading() {
        if (std::exchange(readingQueued_, true)) return;
        QTimer::singleShot(0, [this] {
            readingQueued_ = false;
            ReadWhatMayBeRead();
        });
    }

    // The client is gone, or is sent away with `reason`.
    void Gone(ClientId id, const std::string& reason) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) return;
        QTcpSocket* socket = found->second.Socket;
        connections_.erase(found);
        // Its destructor and abort() would report the disconnection once more.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        if (!reason.empty()) {
            Print("#" + std::to_string(id) + " " + reason);
            socket->abort();
        }
        socket->deleteLater();
        coordinator_.Leave(id, Now());
        Flush();
        ReadWhatMayBeRead(); // senders it held back
    }

    void Flush() {
        if (flushing_) return; // the outer round picks up what this one would have sent
        flushing_ = true;
        std::vector<ClientId> slow;
        bool closed = false;
        for (bool more = true; more;) {
            for (const std::string& line : coordinator_.TakeLog())
                if (!options_.Quiet) Print(line);
            std::vector<Outgoing> output = coordinator_.TakeOutput();
            more = !output.empty();
            for (const Outgoing& out : output) {
                const auto found = connections_.find(out.To);
                if (found == connections_.end()) continue;
                Connection& connection = found->second;
                QTcpSocket* socket = connection.Socket;
                const qint64 size = static_cast<qint64>(out.Line.size());
                socket->write(out.Line.data(), size);
                connection.Written += size;
                if (out.From != 0) {
                    connection.Relays.emplace_back(connection.Written, size);
                    connection.RelayUnsent += size;
                }
                socket->flush();
                if (out.Close) {
                    connections_.erase(found);
                    CloseAfterWriting(socket);
                    closed = true;
                    continue;
                }
                if (out.From != 0 && connection.RelayUnsent > RelayBacklog) {
                    const auto sender = connections_.find(out.From);
                    if (sender != connections_.end()) sender->second.HeldOn.insert(out.To);
                }
                if (socket->bytesToWrite() - connection.RelayUnsent > MaxUnsent &&
                    std::find(slow.begin(), slow.end(), out.To) == slow.end())
                    slow.push_back(out.To);
            }
        }
        flushing_ = false;
        if (closed) QueueReading(); // senders that were held back by a client now gone
        for (const ClientId id : slow)
            Gone(id, "reads too little of what it is sent: disconnected");
        if (const std::optional<double> next = coordinator_.NextDeadline()) {
            const double wait = std::max(0.0, *next - Now());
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
    std::map<ClientId, Connection> connections_;
    bool flushing_ = false;
    bool readingQueued_ = false;
};

} // namespace
} // namespace orvek::server

int main(int argc, char** argv) {
    using namespace orvek::server;
    std::signal(SIGPIPE, SIG_IGN); // a client gone mid-write is seen on its socket, not as a signal
    QCoreApplication application(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<ServerOptions> options = ParseServerOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "orvek-server: %s\n%s", error.c_str(), ServerUsage("orvek-server").c_str());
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
