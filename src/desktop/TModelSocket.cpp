#include "desktop/TModelSocket.h"

#include <orvek/link/ModelLink.h>

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace orvek {

TModelSocket::TModelSocket(ModelLink& link)
    : link_(link), socket_(new QTcpSocket(this)), lineQuiet_(new QTimer(this)) {
    socket_->setReadBufferSize(ReadBufferSize);
    // The start of a line is taken as whole once the server has been quiet for a while.
    lineQuiet_->setSingleShot(true);
    lineQuiet_->setInterval(ModelLink::LineQuietMs);
    connect(lineQuiet_, &QTimer::timeout, this, [this] {
        if (!ended_) link_.LineQuiet();
    });
    connect(socket_, &QTcpSocket::connected, this, &TModelSocket::RegisterConnection);
    connect(socket_, &QTcpSocket::readyRead, this, &TModelSocket::CheckServerAnswer);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TModelSocket::SocketError);
    connect(socket_, &QTcpSocket::disconnected, this, &TModelSocket::Disconnected);
}

TModelSocket::~TModelSocket() {
    // The socket says it disconnected as it goes: nobody is to hear that now.
    socket_->disconnect(this);
    socket_->abort();
}

void TModelSocket::Connect(const std::string& host, std::uint16_t port) {
    socket_->abort();
    connecting_ = true;
    ended_ = false;
    socket_->connectToHost(QString::fromStdString(host), port);
}

bool TModelSocket::Connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

bool TModelSocket::Closed() const {
    return socket_->state() == QAbstractSocket::UnconnectedState;
}

long TModelSocket::SendStr(const std::string& text) {
    if (!Connected() || socket_->bytesToWrite() + static_cast<qint64>(text.size()) > MaxUnsent) return -1;
    return static_cast<long>(socket_->write(text.data(), static_cast<qint64>(text.size())));
}

void TModelSocket::Close() {
    ended_ = true;
    connecting_ = false;
    socket_->abort();
}

void TModelSocket::RegisterConnection() {
    connecting_ = false;
    link_.RegisterConnection(0, "");
}

// Everything that is there, in receives of ReceiveSize bytes. A message box opened by what a
// message does runs its own event loop, in which this socket cannot signal again: the loop
// goes on with what came meanwhile once it returns.
void TModelSocket::CheckServerAnswer() {
    char buffer[ReceiveSize];
    while (!ended_ && socket_->bytesAvailable() > 0) {
        const qint64 received = socket_->read(buffer, ReceiveSize);
        if (received <= 0) break;
        link_.CheckServerAnswer(std::string_view(buffer, static_cast<std::size_t>(received)));
    }
    if (!ended_ && link_.WaitsForLineEnd())
        lineQuiet_->start();
    else
        lineQuiet_->stop();
}

void TModelSocket::SocketError(QAbstractSocket::SocketError error) {
    if (ended_) return;
    ended_ = true;
    const std::string reason = socket_->errorString().toStdString();
    if (std::exchange(connecting_, false))
        link_.RegisterConnection(1, reason);
    else
        link_.ConnectionClosed(error == QAbstractSocket::RemoteHostClosedError ? "" : reason);
}

void TModelSocket::Disconnected() {
    if (std::exchange(ended_, true)) return;
    link_.ConnectionClosed("");
}

} // namespace orvek
