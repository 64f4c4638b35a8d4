#pragma once
// The desktop program's connection to a coordinating server: a QTcpSocket whose signals,
// delivered while the program processes its messages, become the link's connection,
// receive and closing events. Reads are bounded, so a server that floods the model cannot
// make it take memory without end.

#include <orvek/link/LinkTransport.h>

#include <QAbstractSocket>
#include <QObject>

class QTcpSocket;
class QTimer;

namespace orvek {

class ModelLink;

class TModelSocket final : public QObject, public LinkTransport {
    Q_OBJECT
public:
    static constexpr qint64 ReceiveSize = 2047;     // bytes handed to the link at a time
    static constexpr qint64 ReadBufferSize = 65536; // what Qt may hold unread
    static constexpr qint64 MaxUnsent = 16 << 20;   // a server that stops reading

    explicit TModelSocket(ModelLink& link);
    ~TModelSocket() override;

    void Connect(const std::string& host, std::uint16_t port) override;
    bool Connected() const override;
    bool Closed() const override;
    long SendStr(const std::string& text) override;
    void Close() override;

private:
    void RegisterConnection();
    void CheckServerAnswer();
    void SocketError(QAbstractSocket::SocketError error);
    void Disconnected();

    ModelLink& link_;
    QTcpSocket* socket_;
    QTimer* lineQuiet_; // runs while the start of a line waits for its end
    bool connecting_ = false; // the outcome of Connect has not been told yet
    bool ended_ = false;      // the end of the connection has been told, or was asked for
};

} // namespace orvek
