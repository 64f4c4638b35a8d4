#pragma once
// The connection under the model's link: a TCP client that connects in the background and
// hands what it hears to the link (ModelLink's RegisterConnection, CheckServerAnswer and
// ConnectionClosed), on the thread that runs the simulation, while the program waits for
// messages. A plain socket serves the headless program, a Qt socket the desktop one.

#include <cstdint>
#include <string>

namespace orvek {

class LinkTransport {
public:
    virtual ~LinkTransport() = default;
    // Starts connecting and returns at once; the outcome comes as RegisterConnection.
    virtual void Connect(const std::string& host, std::uint16_t port) = 0;
    virtual bool Connected() const = 0;
    // Neither connecting nor connected.
    virtual bool Closed() const = 0;
    // Queues the bytes for sending: their number, or -1 when they cannot be sent.
    virtual long SendStr(const std::string& text) = 0;
    virtual void Close() = 0;
};

} // namespace orvek
