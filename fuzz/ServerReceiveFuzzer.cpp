// Plays a hostile coordinating server: the input is cut into receives (each first byte says
// how long the next receive is) that reach the model's link while a small model runs coupled
// to it: at the connection, at every wait for a go-ahead and at every round of messages.
// Whatever arrives, the run must end (once the input is used up, nothing can answer), the
// clock stays a number, never goes back and never passes the stop time (every activation
// and every round of messages sees it), and what the link keeps stays within its bounds. A broken rule stops
// the run with a trap, so libFuzzer keeps the input.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/kernel/Statements.h>
#include <orvek/link/LinkTransport.h>
#include <orvek/link/ModelLink.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace orvek;

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "server receive fuzzer: %s\n", what.c_str());
    __builtin_trap();
}

// A connection that takes everything sent and connects at once.
class AcceptingTransport : public LinkTransport {
public:
    bool open = false;
    void Connect(const std::string&, std::uint16_t) override { open = true; }
    bool Connected() const override { return open; }
    bool Closed() const override { return !open; }
    long SendStr(const std::string& text) override { return static_cast<long>(text.size()); }
    void Close() override { open = false; }
};

constexpr double StopTime = 1000;

// The clock as a process or a round of messages sees it: never back, never past the stop time.
void Seen(double& last) {
    const double now = Now();
    if (std::isnan(now)) Broken("the clock is not a number");
    if (now < last) Broken("the clock went back from " + std::to_string(last) + " to " + std::to_string(now));
    if (now > StopTime) Broken("the clock passed the stop time: " + std::to_string(now));
    last = now;
}

// Hands out the receives, one per round of messages or wait.
class ServerHost : public Host {
public:
    ServerHost(ModelLink& link, std::string_view input) : link_(link), input_(input) {}
    void ProcessMessages() override {
        Seen(lastClock_);
        Deliver();
    }
    bool WaitForMessages() override {
        Seen(lastClock_);
        return Deliver();
    }
    [[noreturn]] void Fatal(const std::string& text) override { Broken("model error: " + text); }
    void Warning(const std::string&) override {}

private:
    bool Deliver() {
        if (input_.empty()) return false;
        const std::size_t size =
            std::min<std::size_t>(1 + static_cast<unsigned char>(input_[0]), input_.size() - 1);
        const std::string_view receive = input_.substr(1, size);
        input_.remove_prefix(1 + size);
        link_.CheckServerAnswer(receive);
        return true;
    }
    ModelLink& link_;
    std::string_view input_;
    double lastClock_ = 0;
};

// Holds for a while, stands by until the next event, and goes round again.
class Worker : public OrvekProcessElement {
public:
    Worker(const std::string& name, double hold) : OrvekProcessElement(name, Now()), hold_(hold) {}
    void Process() override {
        for (;;) {
            Seen(lastClock_);
            Hold(hold_);
            Seen(lastClock_);
            StandBy();
        }
    }

private:
    double hold_;
    double lastClock_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Kernel kernel;
    {
        ModelLink link;
        auto transport = std::make_unique<AcceptingTransport>();
        link.SetTransport(std::move(transport));
        ServerHost host(link, input);
        SetHost(&host);
        SetServerAddress("localhost");
        Worker a("A", 3), b("B", 5);
        a.ScheduleProcess(0);
        b.ScheduleProcess(1);
        SetStopTime(StopTime);
        RunSimulation();
        if (GetRunState() != rsEnded) Broken("the run did not end");
        if (std::isnan(Now())) Broken("the clock is not a number");
        if (link.Replies().size() > ModelLink::MaxReplies) Broken("too many replies kept");
        SetHost(nullptr);
    }
    return 0;
}
