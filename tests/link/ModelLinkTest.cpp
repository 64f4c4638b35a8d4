// The model's side of the server link against a scripted server: the pacing of a run, the
// framing of what arrives, the actions of every message, and sending with its retries.

#include <orvek/link/LinkTransport.h>
#include <orvek/link/MessageLog.h>
#include <orvek/library/ElementRegistries.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>
#include <orvek/link/ModelLink.h>

#include "../kernel/KernelFixture.h"
#include "../support/WorkingFolder.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

// A connection that records what is sent; the test plays the server by calling the link.
class FakeTransport : public LinkTransport {
public:
    std::string host;
    std::uint16_t port = 0;
    bool connecting = false;
    bool connected = false;
    std::vector<std::string> sent;
    int failingSends = 0; // the next this many attempts fail
    int attempts = 0;

    void Connect(const std::string& h, std::uint16_t p) override {
        host = h;
        port = p;
        connecting = true;
    }
    bool Connected() const override { return connected; }
    bool Closed() const override { return !connecting && !connected; }
    long SendStr(const std::string& text) override {
        ++attempts;
        if (failingSends > 0) {
            --failingSends;
            return -1;
        }
        sent.push_back(text);
        return static_cast<long>(text.size());
    }
    void Close() override { connecting = connected = false; }
};

class ModelLinkTest : public KernelTest {
protected:
    ModelLink link;
    FakeTransport* transport = nullptr;
    std::vector<std::string> messages; // pending messages the callback saw, in order
    std::vector<std::string> traces;

    void SetUp() override {
        auto owned = std::make_unique<FakeTransport>();
        transport = owned.get();
        link.SetTransport(std::move(owned));
        SetEventCallback([this] {
            if (!Status().PendingMessage.empty()) messages.push_back(TakePendingMessage());
            if (!Status().PendingTrace.empty()) traces.push_back(TakePendingTrace());
        });
    }
    void Receive(const std::string& bytes) { link.CheckServerAnswer(bytes); }
    // A run coupled to "localhost" with one process holding 5 ten times, to stop at 1000.
    void CoupledRun() {
        SetServerAddress("localhost");
        Holder("P", 5, 10)->ScheduleProcess(0);
        SetStopTime(1000);
    }

    // A server that greets with `greeting` and grants every request as it is asked.
    void GrantEverything(const std::string& greeting) {
        std::size_t answered = 0;
        host.onRound = [this, greeting, answered]() mutable {
            if (transport->connecting && !transport->connected) {
                transport->connected = true;
                transport->connecting = false;
                link.RegisterConnection(0, "");
                Receive(greeting);
            }
            for (; answered < transport->sent.size(); ++answered) {
                const std::string& request = transport->sent[answered];
                if (request.starts_with("$$continue:")) Receive(request);
            }
        };
    }
};

TEST_F(ModelLinkTest, TheGreetingMovesTheModelToTheServersTimeAndEveryEventWaitsForTheGoAhead) {
    SetServerAddress("sim.example.org:6000");
    auto* never = new Scripted("N", [&](Scripted&) { Note("N"); });
    owned.emplace_back(never);
    Holder("P", 5, 2)->ScheduleProcess(0);
    never->ScheduleProcess(Never);
    SetStopTime(120);
    GrantEverything("$$hello:7!!100.00\r\n");
    RunSimulation();
    EXPECT_EQ(transport->host, "sim.example.org");
    EXPECT_EQ(transport->port, 6000);
    EXPECT_EQ(link.ModelId(), "7");
    EXPECT_EQ(log, (std::vector<std::string>{"P@100.00", "P@105.00", "P ends@110.00"}));
    EXPECT_EQ(transport->sent, (std::vector<std::string>{"$$name:OrvekModel\r\n", "$$continue:100.00\r\n",
                                                         "$$continue:105.00\r\n", "$$continue:110.00\r\n",
                                                         "$$continue:120.00\r\n"}));
    EXPECT_EQ(traces, (std::vector<std::string>{"Connection called", "Connected to Server"}));
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 120);
    EXPECT_TRUE(transport->Closed()); // the ended run lets the server go on without it
    EXPECT_TRUE(host.warnings.empty());
}

// A user whose separator is a comma still reads and writes times with a point on the wire:
// a server and the models of other regions read them.
TEST_F(ModelLinkTest, TimesOnTheWireHaveAPointWhateverTheUsersSeparator) {
    SetDecimalSeparator(',');
    Holder("P", 2.5, 2)->ScheduleProcess(0);
    SetServerAddress("localhost");
    SetStopTime(20);
    GrantEverything("$$hello:2!!10.50\r\n");
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"P@10,50", "P@13,00", "P ends@15,50"}));
    EXPECT_EQ(transport->sent, (std::vector<std::string>{"$$name:OrvekModel\r\n", "$$continue:10.50\r\n",
                                                         "$$continue:13.00\r\n", "$$continue:15.50\r\n",
                                                         "$$continue:20.00\r\n"}));
    EXPECT_EQ(Now(), 20);
    SetStopTime(100);
    Receive("$$simtime:25,00\r\n"); // not a time on the wire
    EXPECT_EQ(Now(), 20);
    Receive("$$simtime:30.00\r\n");
    EXPECT_EQ(Now(), 30);
}

// Greeted at 100, a run to 120 has the statistics of the same 20 time units alone: what the
// model did before the greeting (at its time zero) happened at the greeting's time.
TEST_F(ModelLinkTest, ALateGreetingStartsTheStatisticsAtItsTime) {
    Library library;
    ElementRegistriesStartUp();
    OrvekQueue queue("Q");
    OrvekElement early("Early", &OrvekProcessElement::Process); // data, never started
    OrvekElement late("Late", &OrvekProcessElement::Process);
    queue.AddToTail(&early); // at time 0, before the greeting
    auto* p = new Scripted("P", [&](Scripted&) {
        Hold(5);
        queue.AddToTail(&late);
        Hold(5);
        queue.Remove(&early);
    });
    owned.emplace_back(p);
    p->ScheduleProcess(0);
    SetServerAddress("localhost");
    SetStopTime(120);
    GrantEverything("$$hello:7!!100.00\r\n");
    RunSimulation();
    ASSERT_EQ(Now(), 120);
    EXPECT_EQ(queue.StatisticsStart(), 100);
    EXPECT_DOUBLE_EQ(queue.AvgLengthUntilNow(), (5 * 1 + 5 * 2 + 10 * 1) / 20.0); // 0.3125 unshifted
    EXPECT_EQ(queue.AvgWaitingTime(), 10);                                          // 110 unshifted
    EXPECT_EQ(early.CreationTime, 100);
}

TEST_F(ModelLinkTest, AStopFromTheServerEndsTheRunAtItsTime) {
    CoupledRun();
    GrantEverything("$$hello:1!!0.00\r\n");
    auto grant = host.onRound;
    host.onRound = [&] {
        if (!transport->sent.empty() && transport->sent.back() == "$$continue:15.00\r\n") {
            transport->sent.back() = "answered";
            Receive("$$stop:12.00\r\n");
        }
        grant();
    };
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"P@0.00", "P@5.00", "P@10.00"}));
    EXPECT_EQ(Now(), 12);
    EXPECT_EQ(GetRunState(), rsEnded);
}

// A stop time the server sets at the very time of the next event ends the run before it.
TEST_F(ModelLinkTest, AStopAtAnEventsTimeEndsTheRunBeforeThatEvent) {
    CoupledRun();
    GrantEverything("$$hello:1!!0.00\r\n");
    auto grant = host.onRound;
    bool stopped = false;
    host.onRound = [&] {
        if (!stopped && !transport->sent.empty() && transport->sent.back() == "$$continue:15.00\r\n") {
            stopped = true;
            transport->sent.back() = "answered";
            Receive("$$stop:15.00\r\n");
        }
        grant();
    };
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"P@0.00", "P@5.00", "P@10.00"}));
    EXPECT_EQ(Now(), 15);
}

// An event scheduled from outside a process is announced to the server, but never as later
// than the stop time: the server must not wait for the model beyond its end.
TEST_F(ModelLinkTest, ANewEventIsAnnouncedNoLaterThanTheStopTime) {
    CoupledRun();
    auto* late = new Scripted("Late", [&](Scripted&) { Note("Late"); });
    owned.emplace_back(late);
    GrantEverything("$$hello:1!!0.00\r\n");
    auto grant = host.onRound;
    bool scheduled = false;
    host.onRound = [&] {
        // P has ended; the model waits for the go-ahead to its stop time.
        if (!transport->sent.empty() && transport->sent.back() == "$$continue:1000.00\r\n" &&
            !std::exchange(scheduled, true))
            late->ScheduleProcess(5000);
        grant();
    };
    RunSimulation();
    EXPECT_NE(std::find(transport->sent.begin(), transport->sent.end(), "$$newevent:1000.00\r\n"), transport->sent.end());
    EXPECT_EQ(std::count_if(transport->sent.begin(), transport->sent.end(),
                            [](const std::string& m) { return m.starts_with("$$newevent:"); }),
              1);
    EXPECT_EQ(Now(), 1000);
}

// Quit while the server keeps silent (the stop time set to the clock, as the window's Quit
// does) ends the wait at once: the run does not wait for a permission no longer wanted.
TEST_F(ModelLinkTest, QuitWhileTheServerIsSilentEndsTheRunAtOnce) {
    CoupledRun();
    GrantEverything("$$hello:1!!0.00\r\n");
    auto grant = host.onRound;
    int silentFrom = -1; // the waits before the server fell silent
    int waitsAtQuit = -1;
    host.onRound = [&] {
        if (Now() < 10) return grant();
        if (silentFrom < 0) silentFrom = host.waits;
        if (host.waits - silentFrom == 3) { // the third wait for a go-ahead that never comes
            SetStopTime(Now());             // the user quits
            waitsAtQuit = host.waits;
        }
    };
    RunSimulation();
    ASSERT_GT(waitsAtQuit, 0);
    EXPECT_EQ(host.waits, waitsAtQuit); // not one wait more
    EXPECT_EQ(Now(), 10);
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(ModelLinkTest, ARefusedOrLostConnectionEndsTheRunWithATraceLineAndOneWarning) {
    CoupledRun();
    host.onRound = [&] {
        if (!transport->connecting) return;
        transport->connecting = false;
        link.RegisterConnection(111, "Connection refused");
    };
    RunSimulation();
    EXPECT_EQ(traces, (std::vector<std::string>{"Connection called", "Connection failed"}));
    EXPECT_EQ(host.warnings,
              std::vector<std::string>{
                  "Connection to the simulation server localhost failed: Connection refused. The run ends."});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Now(), 0);
    EXPECT_EQ(GetRunState(), rsEnded);
}

TEST_F(ModelLinkTest, AServerThatGoesMidRunEndsTheRunWhereItWas) {
    CoupledRun();
    GrantEverything("$$hello:1!!0.00\r\n");
    auto grant = host.onRound;
    host.onRound = [&] {
        if (Now() == 10 && transport->connected) {
            transport->Close();
            link.ConnectionClosed("");
            return;
        }
        grant();
    };
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"P@0.00", "P@5.00", "P@10.00"}));
    EXPECT_EQ(traces.back(), "Connection lost");
    EXPECT_EQ(host.warnings,
              std::vector<std::string>{"The simulation server localhost closed the connection. "
                                       "The run ends at time 10.00."});
    EXPECT_EQ(Now(), 10);
}

// The server may set the clock past events still waiting, and past the stop time: the run
// then ends at its stop time instead of asking for those events for ever.
// The clock never goes back and never passes the stop time, whatever a server says at clock
// 5 of a run to 1000 whose process holds 5 ten times.
struct ServerTimeCase {
    const char* name;
    const char* message;
    std::vector<std::string> log;
    const char* trace; // the line the server's time leaves, or ""
    double end;        // the clock at the end of the run
    bool lost;         // ended as a failure, with one warning
};

// What the process notes in a run that nothing disturbs.
std::vector<std::string> WholeRun() {
    std::vector<std::string> log;
    for (int i = 0; i < 10; ++i)
        log.push_back("P@" + FormatFixed(5.0 * i, 2));
    log.push_back("P ends@50.00");
    return log;
}

class ServerTimeTest : public ModelLinkTest, public ::testing::WithParamInterface<ServerTimeCase> {};

TEST_P(ServerTimeTest, NeverSendsTheClockBackOrPastTheStopTime) {
    const ServerTimeCase& c = GetParam();
    CoupledRun();
    GrantEverything("$$hello:1!!0.00\r\n");
    auto grant = host.onRound;
    bool said = false;
    host.onRound = [&] {
        grant();
        if (Now() == 5 && !std::exchange(said, true)) Receive(c.message);
    };
    RunSimulation();
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(Now(), c.end);
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(ServerLost(), c.lost);
    ASSERT_EQ(host.warnings.size(), c.lost ? 1u : 0u);
    if (c.lost) {
        EXPECT_NE(host.warnings.front().find("past the stop time 1000.00"), std::string::npos);
    }
    EXPECT_EQ(std::count(traces.begin(), traces.end(), std::string(c.trace)), *c.trace ? 1 : 0);
    EXPECT_TRUE(transport->Closed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerTimeTest,
    ::testing::Values(
        ServerTimeCase{"PastTheStopTime", "$$simtime:2000.00\r\n", {"P@0.00"}, "", 5, true},
        ServerTimeCase{"PastTheStopTimeWithAMessage", "$$from:1000.01!!hi\r\n", {"P@0.00"}, "", 5, true},
        // The event due at 5 runs at the server's time: the clock does not go back for it.
        ServerTimeCase{"AtTheStopTime", "$$simtime:1000.00\r\n", {"P@0.00", "P@1000.00"}, "", 1000, false},
        ServerTimeCase{"AheadOfTheNextEvent", "$$simtime:42.00\r\n",
                       {"P@0.00", "P@42.00", "P@47.00", "P@52.00", "P@57.00", "P@62.00", "P@67.00", "P@72.00",
                        "P@77.00", "P@82.00", "P ends@87.00"},
                       "", 1000, false},
        ServerTimeCase{"BelowTheClock", "$$simtime:2.00\r\n", WholeRun(),
                       "Time 2.00 from the server is before the clock: the clock stays", 1000, false},
        ServerTimeCase{"AStopTimeBelowTheClock", "$$stop:3.00\r\n", {"P@0.00"},
                       "Stop time 3.00 from the server is before the clock: the run ends now", 5, false},
        ServerTimeCase{"ASecondGreeting", "$$hello:2!!40.00\r\n", WholeRun(),
                       "Ignored a second greeting from the server (time 40.00)", 1000, false}),
    [](const ::testing::TestParamInfo<ServerTimeCase>& info) { return std::string(info.param.name); });

TEST_F(ModelLinkTest, AnUnusableAddressFailsTheConnection) {
    SetServerAddress("localhost:99999");
    SetStopTime(10);
    RunSimulation();
    EXPECT_EQ(traces.back(), "Connection failed");
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(Now(), 0);
}

// Every receive is cut into lines; a number that does not convert loses the rest of its
// receive, nothing else.
TEST_F(ModelLinkTest, ReceivedBytesAreCutIntoMessages) {
    struct Case {
        const char* name;
        std::vector<std::string> receives;
        std::vector<std::string> messages;
    };
    const std::string tooLong(ModelLink::MaxLineLength + 1, 'x');
    const Case cases[] = {
        {"two lines in one receive", {"a\r\nb\r\n"}, {"a", "b"}},
        {"blanks and line breaks around the text", {"  a  \r\n\r\n \t\r\n"}, {"a"}},
        {"a line in pieces", {"hel", "lo\r\nwor", "ld\r\n"}, {"hello", "world"}},
        {"bare line feeds", {"a\nb\n"}, {"a", "b"}},
        {"bare carriage returns", {"a\rb\r"}, {"a", "b"}},
        {"a CR LF cut between receives", {"a\r", "\nb\r", "\n"}, {"a", "b"}},
        {"a zero byte ends the line's text", {std::string("ab\0cd\r\nef\r\n", 11)}, {"ab", "ef"}},
        {"a bad time loses the rest of its receive",
         {"$$simtime:x\r\nlost\r\npartial", " still lost\r\nkept\r\n"},
         {"kept"}},
        {"a bad time at the end of a receive", {"first\r\n$$simtime:x\r\n", "kept\r\n"}, {"first", "kept"}},
        {"a time that is not finite",
         {"$$simtime:nan\r\nlost\r\n", "$$simtime:1e400\r\n", "kept\r\n"},
         {"kept"}},
        {"a time outside 0 to 1E15",
         {"$$simtime:1e300\r\nlost\r\n", "$$hello:1!!-1e300\r\n", "$$from:-0.5!!x\r\n", "$$stop:1.1e15\r\n",
          "kept\r\n"},
         {"kept"}},
        {"a missing separator", {"$$from:3.00 hi\r\nlost\r\n", "kept\r\n"}, {"kept"}},
        {"a line too long in one piece", {tooLong + "\r\nkept\r\n"}, {"kept"}},
        {"a line too long in pieces",
         {tooLong.substr(0, 40000), tooLong.substr(40000), "x\r\nkept\r\n"},
         {"kept"}},
        {"the texts for the model",
         {"$$time:12\r\n$$clients:a b\r\n$$unknown:x\r\n"},
         {"$$time:12", "$$clients:a b", "$$unknown:x"}},
        {"a message from another client is shortened", {"$$from:3.50!!hi there\r\n"}, {"$$from:hi there"}},
    };
    for (const Case& c : cases) {
        messages.clear();
        ModelLink fresh;
        for (const std::string& receive : c.receives)
            fresh.CheckServerAnswer(receive);
        EXPECT_EQ(messages, c.messages) << c.name;
    }
}

TEST_F(ModelLinkTest, TimesAndStopTimeComeFromTheirMessages) {
    // The go-ahead for the time asked for gives back the exact time, not its two decimals.
    link.SendContinue(40.0 / 3);
    Receive("$$continue:13.33\r\n");
    EXPECT_EQ(Now(), 40.0 / 3);
    Receive("$$continue:13.34\r\n");
    EXPECT_EQ(Now(), 13.34);
    Receive("$$simtime:20.50\r\n");
    EXPECT_EQ(Now(), 20.5);
    Receive("$$from:25.25!!x\r\n");
    EXPECT_EQ(Now(), 25.25);
    Receive("$$continue: 30.00 \r\n");
    EXPECT_EQ(Now(), 30);
    Receive("$$stop:99.00\r\n");
    EXPECT_EQ(GetStopTime(), 99);
    Receive("xx$$stop:1!!");
    EXPECT_EQ(GetStopTime(), 99); // ":1!!" is not a time: nothing changes
}

TEST_F(ModelLinkTest, RepliesAreKeptAndAQuestionIsLeftForTheModel) {
    Receive("$$!12!!head!!body!!more\r\n$$!+4!!only head\r\n$$?-3!!h!!b\r\n");
    ASSERT_EQ(link.Replies().size(), 2u);
    EXPECT_EQ(link.Replies()[0].Number, 12);
    EXPECT_EQ(link.Replies()[0].Head, "head");
    EXPECT_EQ(link.Replies()[0].Body, "body!!more");
    EXPECT_EQ(link.Replies()[1].Number, 4);
    EXPECT_EQ(link.Replies()[1].Head, "only head");
    EXPECT_EQ(link.Replies()[1].Body, "");
    ASSERT_TRUE(Status().PendingQuestion.has_value());
    EXPECT_EQ(Status().PendingQuestion->Number, -3);
    EXPECT_EQ(Status().PendingQuestion->Head, "h");
    EXPECT_EQ(Status().PendingQuestion->Body, "b");

    for (const char* bad : {"$$!x!!h!!b\r\n", "$$!99999999999!!h!!b\r\n", "$$! 5!!h!!b\r\n", "$$!5\r\n"})
        Receive(bad);
    EXPECT_EQ(link.Replies().size(), 2u);

    for (std::size_t i = 0; i < ModelLink::MaxReplies + 10; ++i)
        Receive("$$!" + std::to_string(i) + "!!h!!b\r\n");
    EXPECT_EQ(link.Replies().size(), ModelLink::MaxReplies);
    EXPECT_EQ(link.Replies().back().Number, static_cast<int>(ModelLink::MaxReplies + 9));
}

TEST_F(ModelLinkTest, AMessageThatCannotBeSentIsReportedOnceAfterElevenAttempts) {
    struct Case {
        int failing;
        int attempts;
        std::size_t warnings;
    };
    const Case cases[] = {{10, 11, 0}, {11, 11, 1}, {20, 11, 1}};
    for (const Case& c : cases) {
        host.warnings.clear();
        transport->attempts = 0;
        transport->failingSends = c.failing;
        link.SendToServer("$$continue:5.00\r\n");
        EXPECT_EQ(transport->attempts, c.attempts) << c.failing;
        ASSERT_EQ(host.warnings.size(), c.warnings) << c.failing;
        if (c.warnings > 0) {
            EXPECT_EQ(host.warnings[0], "Error sending message: $$continue:5.00");
        }
    }
}

// With the message log on, the traffic is written there: sent messages with their own line
// end, received ones as handled ("$$from:" shortened), and a lost message as an error line
// instead of a warning box.
TEST_F(ModelLinkTest, TheMessageLogGetsTheTrafficAndTheSendErrors) {
    WorkingFolder folder;
    MessageLog messageLog;
    SetModelName("Lock");
    StartLogging();
    link.SendToServer("$$name:Lock\r\n");
    Receive("$$from:3.50!!hi there\r\n$$continue:4.00\r\n");
    transport->failingSends = ModelLink::SendAttempts;
    link.SendToServer("$$continue:5.00\r\n");
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_EQ(ReadWholeFile("Lock.log"), "***0.00 start logging\r\n"
                                         "0.00 sent: $$name:Lock\r\n\r\n"
                                         "3.50 received: $$from:hi there\r\n"
                                         "4.00 received: $$continue:4.00\r\n"
                                         "4.00 sent: $$continue:5.00\r\n\r\n"
                                         "4.00 Error: SendStr from model Lock\r\n");
}

} // namespace
} // namespace orvek::testing
