// The coordinating server's rules, played as scripts: who connects, what each client says,
// and what the server answers to whom.

#include "orvek-server/Coordinator.h"

#include <orvek/kernel/KernelTypes.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/link/ServerMessages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

using server::ClientId;
using server::Coordinator;
using server::CoordinatorSettings;

// One step of a script. `line` is what client `client` sends (the "\r\n" is added), or:
//   "+"      a new client connects (it gets the next id: 1, 2, 3 ...)
//   "-"      client `client` disconnects
//   "wait N" N seconds pass and the server's timer runs
//   "partial X" client `client` sends X without a line end
// `expect` is everything the server sends in answer, "id:line", in order ("id:line [closed]"
// for a last line after which the server closes the connection).
struct Step {
    // The id the line is sent under. "+" and "wait" do not read it; the scripts write the id they
    // expect the newcomer to get, or 0.
    int client;
    std::string line;
    // An empty list means that the server must stay silent. The free function Play makes the
    // comparison; Player::Play does not look at this field.
    std::vector<std::string> expect;
};

// The name is shown with a failed step, and the settings stay at the coordinator's defaults unless
// a script gives its own.
struct Script {
    std::string name;
    std::vector<Step> steps;
    CoordinatorSettings settings = {};
};

// Drives a Coordinator without sockets or real waiting: the clock is a number handed to each call,
// and only "wait" steps move it. Tests that need raw reads or the log reach through to the public
// coordinator and pass the same clock.
class Player {
public:
    explicit Player(CoordinatorSettings settings) : coordinator(settings) {}

    // Carries out one step and returns all that the server sent because of it. The caller has to
    // compare the result with step.expect, if it wants that checked.
    std::vector<std::string> Play(const Step& step) {
        // The control words are matched before anything is sent, so a script cannot send a line
        // that is "+" or "-" or begins with "wait " or "partial ".
        if (step.line == "+") {
            coordinator.Join(now);
        } else if (step.line == "-") {
            coordinator.Leave(static_cast<ClientId>(step.client), now);
        } else if (step.line.starts_with("partial ")) {
            // 8 is the length of "partial ", so "partial $$conti" delivers "$$conti" and leaves
            // the server with an unfinished line.
            coordinator.Receive(static_cast<ClientId>(step.client), step.line.substr(8), now);
        } else if (step.line.starts_with("wait ")) {
            // The clock moves before the timer runs, so a deadline that falls exactly at the end
            // of the wait is already due in this Tick.
            now += std::stod(step.line.substr(5));
            coordinator.Tick(now);
        } else {
            coordinator.Receive(static_cast<ClientId>(step.client), step.line + "\r\n", now);
        }
        return Sent();
    }

    // Drains the server's output into the notation of the scripts. Since the output is taken, a
    // second call with nothing in between returns an empty list, which several tests use to show
    // silence.
    std::vector<std::string> Sent() {
        std::vector<std::string> sent;
        for (const server::Outgoing& out : coordinator.TakeOutput()) {
            // Checked first because the next statement cuts two characters off the end without
            // looking at them.
            EXPECT_TRUE(out.Line.ends_with("\r\n")) << out.Line;
            // A line "$$continue:3.00\r\n" to client 2 becomes "2:$$continue:3.00", with "
            // [closed]" added if the connection ends after it.
            sent.push_back(std::to_string(out.To) + ":" + out.Line.substr(0, out.Line.size() - 2) +
                           (out.Close ? " [closed]" : ""));
        }
        return sent;
    }

    Coordinator coordinator;
    double now = 100; // any steady clock: only differences count
};

// Plays a script against a fresh server. A failed step does not end the script, so one early slip
// can make later steps fail as well; the first one reported is the one to look at.
void Play(const Script& script) {
    SCOPED_TRACE(script.name);
    Player player(script.settings);
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        const Step& step = script.steps[i];
        // Steps are counted from 1 over the whole script. In a script made by WithTwoModels the
        // four opening steps count too, so its own first step is reported as step 5.
        EXPECT_EQ(player.Play(step), step.expect)
            << "step " << i + 1 << ": client " << step.client << " \"" << step.line << "\"";
    }
}

// Two named models, 1 "A" and 2 "B", connected at time 0 and not asking yet.
std::vector<Step> TwoModels() {
    // A name gets no answer, but it makes the client a model. From then on each of the two holds
    // the other back until it has asked for a time itself, which is why a first request in the
    // scripts often gets no reply.
    return {{1, "+", {"1:$$hello:1!!0.00"}},
            {2, "+", {"2:$$hello:2!!0.00"}},
            {1, "$$name:A", {}},
            {2, "$$name:B", {}}};
}

// Puts the opening of TwoModels before the given steps, so the steps start with clients 1 and 2
// named and the next newcomer gets id 3.
Script WithTwoModels(std::string name, std::vector<Step> steps, CoordinatorSettings settings = {}) {
    std::vector<Step> all = TwoModels();
    all.insert(all.end(), steps.begin(), steps.end());
    return {std::move(name), std::move(all), settings};
}

// A request is granted once no other model can still act before it. With A waiting for 5, B's
// request for 3 is the earliest and is granted at once. A goes on waiting, because B now runs at 3
// and might ask for 4; only when B asks for 7 is A's 5 the earliest.
TEST(Coordinator, GrantsInTimeOrder) {
    // After a grant the global time is the time granted. When both models were granted 5, A may
    // have 5 again although B has not asked, since B cannot act before 5 any more. A request for 7
    // when the global time is already 8 is answered with 8, not with 7.
    const Script scripts[] = {
        {"one model alone goes on at once",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {1, "$$name:Solo", {}},
          {1, "$$continue:2.50", {"1:$$continue:2.50"}},
          {1, "$$continue:7.00", {"1:$$continue:7.00"}}}},
        WithTwoModels("the earlier request goes first; the later waits for the other's next time",
                      {{1, "$$continue:5.00", {}},
                       {2, "$$continue:3.00", {"2:$$continue:3.00"}},
                       {2, "$$continue:7.00", {"1:$$continue:5.00"}},
                       {1, "$$continue:9.00", {"2:$$continue:7.00"}},
                       {2, "$$continue:12.00", {"1:$$continue:9.00"}}}),
        {"ties at the earliest time are all granted; a later one waits",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {2, "+", {"2:$$hello:2!!0.00"}},
          {3, "+", {"3:$$hello:3!!0.00"}},
          {1, "$$name:A", {}},
          {2, "$$name:B", {}},
          {3, "$$name:C", {}},
          {1, "$$continue:4.00", {}},
          {2, "$$continue:4.00", {}},
          {3, "$$continue:6.00", {"1:$$continue:4.00", "2:$$continue:4.00"}},
          {1, "$$continue:6.00", {}},
          {2, "$$continue:8.00", {"1:$$continue:6.00", "3:$$continue:6.00"}}}},
        WithTwoModels("a request for the global time passes a model that has not asked again",
                      {{1, "$$continue:5.00", {}},
                       {2, "$$continue:5.00", {"1:$$continue:5.00", "2:$$continue:5.00"}},
                       {1, "$$continue:5.00", {"1:$$continue:5.00"}}}),
        WithTwoModels("the global time never goes back: an early request gets the global time",
                      {{1, "$$continue:5.00", {}},
                       {2, "$$continue:8.00", {"1:$$continue:5.00"}},
                       {1, "$$continue:8.00", {"1:$$continue:8.00", "2:$$continue:8.00"}},
                       {1, "$$continue:7.00", {"1:$$continue:8.00"}},
                       {2, "$$continue:9.00", {}}}),
        WithTwoModels("a repeated request replaces the first",
                      {{1, "$$continue:5.00", {}},
                       {1, "$$continue:4.00", {}},
                       {2, "$$continue:6.00", {"1:$$continue:4.00"}}}),
        {"a late joiner is greeted at the global time",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {1, "$$name:A", {}},
          {1, "$$continue:12.25", {"1:$$continue:12.25"}},
          {2, "+", {"2:$$hello:2!!12.25"}}}},
    };
    for (const Script& script : scripts)
        Play(script);
}

// A new event changes the time of a request that is already waiting, in either direction, and does
// nothing for a model that is not waiting. A waits for 10 while B runs at 5; the announcement of 7
// brings no grant yet, but when B asks for 8, A gets 7 instead of 10.
TEST(Coordinator, NewEventMovesTheWaitingRequest) {
    // In the last script the global time is 6 when A, waiting for 8, announces 4. It is granted 6
    // at once, because time does not go back. B's request for 7 then waits, as A runs at 6 and has
    // not asked again.
    const Script scripts[] = {
        WithTwoModels("a waiting model's earlier event is granted in time, not its first request",
                      {{2, "$$continue:5.00", {}},
                       {1, "$$continue:10.00", {"2:$$continue:5.00"}},
                       {1, "$$newevent:7.00", {}}, // 2 runs at 5 and may still act there
                       {2, "$$continue:8.00", {"1:$$continue:7.00"}},
                       {1, "$$continue:10.00", {"2:$$continue:8.00"}}}),
        WithTwoModels("a later next event (the first one was cancelled) moves the request later",
                      {{1, "$$continue:3.00", {}},
                       {1, "$$newevent:9.00", {}},
                       {2, "$$continue:6.00", {"2:$$continue:6.00"}},
                       {2, "$$continue:10.00", {"1:$$continue:9.00"}}}),
        WithTwoModels("the announcement of a model that is not waiting asks for nothing",
                      {{1, "$$continue:2.00", {}},
                       {2, "$$continue:4.00", {"1:$$continue:2.00"}},
                       {1, "$$newevent:3.00", {}},
                       {1, "$$continue:3.00", {"1:$$continue:3.00"}}}),
        WithTwoModels("a new event before the global time is granted at the global time",
                      {{1, "$$continue:5.00", {}},
                       {2, "$$continue:6.00", {"1:$$continue:5.00"}},
                       {1, "$$continue:8.00", {"2:$$continue:6.00"}},
                       {1, "$$newevent:4.00", {"1:$$continue:6.00"}},
                       {2, "$$continue:7.00", {}}}),
    };
    for (const Script& script : scripts)
        Play(script);
}

// The end takes two rounds. A request at or beyond the stop time is answered with $$stop, which is
// no grant; the model then asks for the stop time itself, and that request waits its turn like any
// other. A asks for 12, is told 10, asks for 10 and waits until B has passed 8 and asked for 10
// too.
TEST(Coordinator, StopsEveryModelAtTheGlobalStopTime) {
    CoordinatorSettings until10;
    // Even a first request for exactly 10 is answered with $$stop; only the second one for 10 is
    // queued. The last script leaves this setting alone, and there the latest time, 1E15, is
    // granted.
    until10.Until = 10.0;
    const Script scripts[] = {
        WithTwoModels("beyond the stop time: told to stop, then the stop time is granted in order",
                      {{1, "$$continue:12.00", {"1:$$stop:10.00"}},
                       {1, "$$continue:10.00", {}},
                       {2, "$$continue:8.00", {"2:$$continue:8.00"}},
                       {2, "$$continue:1E15", {"2:$$stop:10.00"}},
                       {2, "$$continue:10.00", {"1:$$continue:10.00", "2:$$continue:10.00"}}},
                      until10),
        WithTwoModels("a first request at exactly the stop time is told to stop too",
                      {{1, "$$continue:10.00", {"1:$$stop:10.00"}},
                       {1, "$$continue:10.00", {}},
                       {2, "$$continue:4.00", {"2:$$continue:4.00"}},
                       {2, "$$continue:10.00", {"2:$$stop:10.00"}},
                       {2, "$$continue:10.00", {"1:$$continue:10.00", "2:$$continue:10.00"}}},
                      until10),
        WithTwoModels("a waiting model whose next event moves past the stop time is told to stop",
                      {{1, "$$continue:9.00", {}},
                       {1, "$$newevent:11.00", {"1:$$stop:10.00"}},
                       {1, "$$continue:10.00", {}},
                       {2, "$$continue:11.00", {"2:$$stop:10.00"}},
                       {2, "$$continue:10.00", {"1:$$continue:10.00", "2:$$continue:10.00"}}},
                      until10),
        WithTwoModels(
            "a model that has stopped and asks beyond the stop time again is told again",
            {{1, "$$continue:15.00", {"1:$$stop:10.00"}}, {1, "$$continue:15.00", {"1:$$stop:10.00"}}},
            until10),
        {"without a stop time a model runs to its own",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {1, "$$name:A", {}},
          {1, "$$continue:1E15", {"1:$$continue:1000000000000000.00"}}}},
    };
    for (const Script& script : scripts)
        Play(script);
}

// The 5.00 s is the join timeout in the default settings, which the scripts using this text keep.
// A changed default has to be changed here and in their waits.
const std::string SentAway =
    "$$unknown:a client that is no model within 5.00 s (\"$$name:\" makes it one) is disconnected";

// Only a name makes a client a model, and only models hold time back; asking for the time or
// relaying does not count. Client 2 joins at clock 100, is still there at 104.9 and is sent away
// at 105.1. A wait of exactly 5 is enough as well. A name given at 104.9 keeps the client for
// good, and A's next request then waits for it.
TEST(Coordinator, WhoHoldsTimeBack) {
    // With two models required, A's request for 3 stays unanswered while A is the only model.
    // Client 3 becomes the second, and its request for 4 releases A's 3. Once the number has been
    // reached it is not asked for again: after client 3 leaves, A alone is granted 5.
    CoordinatorSettings waitFor2;
    waitFor2.WaitFor = 2;
    const Script scripts[] = {
        {"a silent newcomer holds nothing back, and is sent away at its join timeout",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {1, "$$name:A", {}},
          {2, "+", {"2:$$hello:2!!0.00"}},
          {1, "$$continue:5.00", {"1:$$continue:5.00"}},
          {0, "wait 4.9", {}},
          {0, "wait 0.2", {"2:" + SentAway + " [closed]"}},
          {2, "$$name:TooLate", {}},
          {1, "$$clients:", {"1:$$clients:1!!A"}}}},
        {"a client that is no model may ask and relay until its join timeout",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {1, "$$name:A", {}},
          {2, "+", {"2:$$hello:2!!0.00"}},
          {1, "$$continue:5.00", {"1:$$continue:5.00"}},
          {2, "$$time:", {"2:$$time:5.00"}},
          {2, "$$relay:hi", {"1:$$from:5.00!!hi"}},
          {0, "wait 5", {"2:" + SentAway + " [closed]"}}}},
        {"a newcomer that names itself late stays, and holds time from then on",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {1, "$$name:A", {}},
          {2, "+", {"2:$$hello:2!!0.00"}},
          {1, "$$continue:5.00", {"1:$$continue:5.00"}},
          {0, "wait 4.9", {}},
          {2, "$$name:Late", {}},
          {0, "wait 60", {}},
          {1, "$$continue:7.00", {}},
          {2, "$$continue:6.50", {"2:$$continue:6.50"}}}},
        {"a newcomer that answers with its name holds time back until it asks",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {1, "$$name:A", {}},
          {2, "+", {"2:$$hello:2!!0.00"}},
          {2, "$$name:B", {}},
          {1, "$$continue:5.00", {}},
          {0, "wait 60", {}},
          {2, "$$continue:3.00", {"2:$$continue:3.00"}}}},
        WithTwoModels("a model that leaves no longer holds the others back",
                      {{1, "$$continue:5.00", {}}, {2, "-", {"1:$$continue:5.00"}}}),
        WithTwoModels(
            "a model that leaves mid-line while the other waits",
            {{1, "$$continue:5.00", {}}, {2, "partial $$conti", {}}, {2, "-", {"1:$$continue:5.00"}}}),
        WithTwoModels(
            "a waiting model that leaves is forgotten",
            {{1, "$$continue:2.00", {}}, {1, "-", {}}, {2, "$$continue:3.00", {"2:$$continue:3.00"}}}),
        {"--wait-for: no grant until that many models have come",
         {{1, "+", {"1:$$hello:1!!0.00"}},
          {1, "$$name:A", {}},
          {1, "$$continue:3.00", {}},
          {2, "+", {"2:$$hello:2!!0.00"}},
          {2, "$$time:", {"2:$$time:0.00"}}, // an observer does not count
          {3, "+", {"3:$$hello:3!!0.00"}},
          {3, "$$name:B", {}},
          {3, "$$continue:4.00", {"1:$$continue:3.00"}},
          {3, "-", {}},
          {1, "$$continue:5.00", {"1:$$continue:5.00"}}},
         waitFor2},
    };
    for (const Script& script : scripts)
        Play(script);
}

// An answer to a question goes to the asker alone, while a relay goes to all clients but the
// sender, with or without a name. The relayed text stays as it was written, even if it holds !! or
// is empty; the global time is put in front of it.
TEST(Coordinator, AnswersQuestionsAndRelaysMessages) {
    // A $$to: line is split at its first !! only, so "x!!y" arrives whole, and blanks around the
    // name are dropped. The sender is left out of the search, so a message to its own name is
    // answered as if nobody had that name.
    const Script scripts[] = {
        WithTwoModels("time and clients",
                      {{1, "$$time:", {"1:$$time:0.00"}},
                       {1, "$$clients:", {"1:$$clients:2!!A!!B"}},
                       {3, "+", {"3:$$hello:3!!0.00"}},
                       {3, "$$clients:", {"3:$$clients:2!!A!!B"}}, // the unnamed are not listed
                       {1, "$$continue:2.00", {}},
                       {2, "$$continue:3.00", {"1:$$continue:2.00"}},
                       {2, "$$time:", {"2:$$time:2.00"}}}),
        WithTwoModels("a relay goes to every other client with the global time",
                      {{1, "$$continue:1.50", {}},
                       {2, "$$continue:4.00", {"1:$$continue:1.50"}},
                       {3, "+", {"3:$$hello:3!!1.50"}},
                       {1,
                        "$$relay:ship!!12!!left",
                        {"2:$$from:1.50!!ship!!12!!left", "3:$$from:1.50!!ship!!12!!left"}},
                       {3, "$$relay:", {"1:$$from:1.50!!", "2:$$from:1.50!!"}}}),
        WithTwoModels("a message to one client by name",
                      {{1, "$$to:B!!hello there", {"2:$$from:0.00!!hello there"}},
                       {2, "$$to: A !!x!!y", {"1:$$from:0.00!!x!!y"}},
                       {1, "$$to:A!!to myself", {"1:$$unknown:no other client is named A"}},
                       {1, "$$to:Nobody!!x", {"1:$$unknown:no other client is named Nobody"}}}),
        WithTwoModels("a model may rename itself",
                      {{2, "$$name:B2", {}}, {1, "$$clients:", {"1:$$clients:2!!A!!B2"}}}),
    };
    for (const Script& script : scripts)
        Play(script);
}

// The upper end is the latest time: 1E15 itself is accepted, while 1000000000000000.25 is refused.
const std::string ContinueNeedsATime =
    "$$unknown:$$continue: needs a time from 0.00 to 1000000000000000.00, such as 12.50";

// The refusal covers $$relay: and $$to: alike, and the keyword is found anywhere in the text, not
// only at its start.
const std::string NoUnknownInRelays =
    "$$unknown:a relayed text must not hold $$unknown: (it would be read as that message)";

// Each line is tried in a server of its own, in a state where any effect beyond the refusal would
// show in the steps that follow.
TEST(Coordinator, RefusesWhatItCannotRead) {
    struct Case {
        std::string line;
        // What model 1 is told, without the "1:" that the comparison below puts in front.
        std::string answer;
    };
    // A time must be readable to its last character, so "2.00x" is not taken as 2. The words nan
    // and inf are refused too, although C's number readers accept them. The name of 101 characters
    // is one over the limit. The last line is built with its length, 9, because a plain literal
    // would end at the zero byte.
    const Case cases[] = {
        {"hello", "$$unknown:not a message this server knows"},
        {"$$bogus:1", "$$unknown:not a message this server knows"},
        {" $$continue:1.00", "$$unknown:not a message this server knows"},
        {"$$continue:", ContinueNeedsATime},
        {"$$continue:abc", ContinueNeedsATime},
        {"$$continue:1.5.0", ContinueNeedsATime},
        {"$$continue:1,50", ContinueNeedsATime},
        {"$$continue:2.00x", ContinueNeedsATime},
        {"$$continue:nan", ContinueNeedsATime},
        {"$$continue:inf", ContinueNeedsATime},
        {"$$continue:1e999", ContinueNeedsATime},
        // Finite, but no model reads it back once granted (nor a greeting at it).
        {"$$continue:1e308", ContinueNeedsATime},
        {"$$continue:1.7E307", ContinueNeedsATime},
        {"$$continue:1000000000000000.25", ContinueNeedsATime},
        {"$$continue:-1", ContinueNeedsATime},
        {"$$continue:-0.01", ContinueNeedsATime},
        {"$$newevent:soon",
         "$$unknown:$$newevent: needs a time from 0.00 to 1000000000000000.00, such as 12.50"},
        {"$$newevent:1e16",
         "$$unknown:$$newevent: needs a time from 0.00 to 1000000000000000.00, such as 12.50"},
        // A control byte is no blank: the line is answered and logged like any other.
        {"\x01", "$$unknown:not a message this server knows"},
        {"\x1b$$time:", "$$unknown:not a message this server knows"},
        {"\x7f", "$$unknown:not a message this server knows"},
        {"$$name:", "$$unknown:$$name: needs a name"},
        {"$$name:   ", "$$unknown:$$name: needs a name"},
        {"$$name:a!!b", "$$unknown:a name must not hold !! or $$"},
        {"$$name:a$$from:b", "$$unknown:a name must not hold !! or $$"},
        {"$$name:a\x1b[2Jb", "$$unknown:a name must not hold control characters"},
        {"$$name:" + std::string(101, 'n'), "$$unknown:a name has at most 100 characters"},
        {"$$to:B", "$$unknown:$$to: needs a name, !! and the text"},
        {"$$relay:x $$unknown:y", NoUnknownInRelays},
        {"$$to:B!!$$unknown:", NoUnknownInRelays},
        {std::string("$$time:\0x", 9), "$$unknown:a line must not hold a zero byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Player player({});
        for (const Step& step : TwoModels())
            player.Play(step);
        // Model 2 now waits for 5, and nothing but model 1's missing request keeps it there.
        player.Play({2, "$$continue:5.00", {}});
        // Exactly one line, to the sender: had "$$continue:2.00x" been read as 2, a grant would
        // stand here instead.
        EXPECT_EQ(player.Play({1, c.line, {}}), std::vector<std::string>{"1:" + c.answer});
        // Nothing else changed: model 1 still holds model 2 back, under its old name.
        EXPECT_EQ(player.Play({1, "$$clients:", {}}), std::vector<std::string>{"1:$$clients:2!!A!!B"});
        // A proper request for 6 still has its normal effect, releasing model 2 at 5 while model 1
        // itself waits.
        EXPECT_EQ(player.Play({1, "$$continue:6.00", {}}), std::vector<std::string>{"2:$$continue:5.00"});
    }
}

TEST(Coordinator, ReadsTimesTrimmedAndInAnyNumberForm) {
    // A single model is granted whatever it asks for at once, so each answer shows how the time
    // was read and written. The times rise from line to line because a request before the global
    // time would be answered with the global time.
    Player player({});
    player.Play({1, "+", {}});
    player.Play({1, "$$name:A", {}});
    // Minus zero equals zero and is accepted, unlike -0.01, and it is written without its sign.
    EXPECT_EQ(player.Play({1, "$$continue:-0", {}}), std::vector<std::string>{"1:$$continue:0.00"});
    EXPECT_EQ(player.Play({1, "$$continue: 2.50 \t", {}}), std::vector<std::string>{"1:$$continue:2.50"});
    EXPECT_EQ(player.Play({1, "$$continue:3", {}}), std::vector<std::string>{"1:$$continue:3.00"});
    // 4.125 is exact in binary and so a true tie between 4.12 and 4.13. The server rounds it up,
    // where printf with "%.2f" usually rounds to the even digit and gives 4.12.
    EXPECT_EQ(player.Play({1, "$$continue:4.125", {}}), std::vector<std::string>{"1:$$continue:4.13"});
    EXPECT_EQ(player.Play({1, "$$continue:1e3", {}}), std::vector<std::string>{"1:$$continue:1000.00"});
    EXPECT_EQ(player.Play({1, "$$continue:+1e4", {}}), std::vector<std::string>{"1:$$continue:10000.00"});
}

// A read may end anywhere, even between "\r" and "\n"; what is unfinished is kept for the client
// until the rest comes.
TEST(Coordinator, JoinsLinesSplitAcrossReads) {
    Player player({});
    player.Play({1, "+", {}});
    // Play would add a line end to each piece, so the pieces are handed to the coordinator
    // directly.
    Coordinator& c = player.coordinator;
    const double now = player.now;
    c.Receive(1, "$$na", now);
    c.Receive(1, "me:A\r", now);
    c.Receive(1, "\n$$cont", now);
    // Only the name is complete by now, and a name has no answer; "$$cont" is still waiting for
    // its end.
    EXPECT_TRUE(player.Sent().empty());
    // Two lines and a blank one in one read: each line is answered before the next is read.
    c.Receive(1, "inue:1.00\n$$time:\r\n\r\n$$clients:\r", now);
    // The first line ended in a bare "\n", which is enough. The time is already 1.00 because the
    // grant was made before the question was read. The blank line got no answer, and "$$clients:"
    // still lacks its "\n".
    EXPECT_EQ(player.Sent(), (std::vector<std::string>{"1:$$continue:1.00", "1:$$time:1.00"}));
    c.Receive(1, "\n", now);
    EXPECT_EQ(player.Sent(), std::vector<std::string>{"1:$$clients:1!!A"});
}

TEST(Coordinator, DropsOverLongLinesAndGoesOn) {
    CoordinatorSettings settings;
    // A small bound keeps the sums below short. It applies to the line without its line end.
    settings.MaxLine = 64;
    Player player(settings);
    player.Play({1, "+", {}});
    player.Play({1, "$$name:A", {}});
    Coordinator& c = player.coordinator;
    const std::string refusal = "1:$$unknown:a line has at most 64 bytes; dropped";
    // Refused as soon as it passes the bound, once, however long it goes on.
    c.Receive(1, "$$relay:" + std::string(100, 'x'), player.now);
    // 8 + 100 = 108 bytes are over the bound, and the refusal comes although no line end has
    // arrived yet.
    EXPECT_EQ(player.Sent(), std::vector<std::string>{refusal});
    for (int i = 0; i < 1000; ++i)
        c.Receive(1, std::string(1000, 'y'), player.now);
    // A million bytes more of the same line bring no second refusal.
    EXPECT_TRUE(player.Sent().empty());
    // "zz" still belongs to the dropped line. Its line end finishes the dropping, and the request
    // after it is read as usual.
    c.Receive(1, "zz\r\n$$continue:2.00\r\n", player.now);
    EXPECT_EQ(player.Sent(), std::vector<std::string>{"1:$$continue:2.00"});
    // A whole line that is one byte too long, and one just within the bound.
    c.Receive(1, "$$relay:" + std::string(57, 'x') + "\r\n$$relay:" + std::string(56, 'x') + "\r\n",
              player.now);
    // 8 + 57 = 65 bytes are refused and 8 + 56 = 64 are accepted. The accepted relay leaves no
    // trace here, because client 1 is the only client and there is nobody to relay to.
    EXPECT_EQ(player.Sent(), std::vector<std::string>{refusal});
}

// Both places are held by models, which do not make room for a newcomer, so the third connection
// is turned away.
TEST(Coordinator, RefusesClientsBeyondItsCapacityAndSaysWhy) {
    CoordinatorSettings settings;
    settings.MaxClients = 2;
    Player player(settings);
    for (const Step& step : TwoModels())
        player.Play(step);
    // 0 stands for a refused connection; the ids of clients start at 1.
    EXPECT_EQ(player.coordinator.Join(player.now, "127.0.0.1 port 4000"), 0u);
    EXPECT_TRUE(player.Sent().empty());
    // The refused connection has no id that output could be addressed to, so its text is fetched
    // here, complete with its line end, and not from TakeOutput.
    EXPECT_EQ(player.coordinator.CapacityRefusal(),
              "$$unknown:the server is full (2 clients are connected); try again later\r\n");
    const std::vector<std::string> log = player.coordinator.TakeLog();
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "refused a connection from 127.0.0.1 port 4000: 2 clients are connected");
    // A place that becomes free is taken by the next one.
    player.Play({2, "-", {}});
    player.Play({3, "+", {"3:$$hello:3!!0.00"}});
}

// When places run short, the oldest connection without a name gives way to the newcomer, and named
// models are passed over. The one that has to go is told so before the newcomer is greeted.
TEST(Coordinator, IdleConnectionsNeverKeepAModelOut) {
    CoordinatorSettings settings;
    settings.MaxClients = 3;
    const std::string madeRoom =
        "$$unknown:a newer connection takes the place of the oldest one that is no model [closed]";
    // Three places are taken when client 4 comes. Client 2 has a name, so of 1 and 3 the older, 1,
    // has to go. Once 4 is named as well, client 5 displaces 3. The line that client 1 sends
    // afterwards is ignored.
    Play({"the oldest connection that is no model makes room for a newcomer",
          {{1, "+", {"1:$$hello:1!!0.00"}},
           {2, "+", {"2:$$hello:2!!0.00"}},
           {3, "+", {"3:$$hello:3!!0.00"}},
           {2, "$$name:B", {}},
           {4, "+", {"1:" + madeRoom, "4:$$hello:4!!0.00"}},
           {4, "$$name:D", {}},
           {5, "+", {"3:" + madeRoom, "5:$$hello:5!!0.00"}},
           {1, "$$clients:", {}}, // gone
           {5, "$$clients:", {"5:$$clients:2!!B!!D"}}},
          settings});
    CoordinatorSettings fewUnnamed;
    // Models do not count towards this number. Clients 2 and 3 fill it, so 4 displaces 2. When 3
    // takes a name only 4 is left, and 5 fits beside it; 6 is one too many again and displaces 4.
    fewUnnamed.MaxUnnamed = 2;
    Play({"only a few connections that are no model are kept, however many places are free",
          {{1, "+", {"1:$$hello:1!!0.00"}},
           {1, "$$name:A", {}},
           {2, "+", {"2:$$hello:2!!0.00"}},
           {3, "+", {"3:$$hello:3!!0.00"}},
           {4, "+", {"2:" + madeRoom, "4:$$hello:4!!0.00"}},
           {3, "$$name:C", {}}, // now a model
           {5, "+", {"5:$$hello:5!!0.00"}},
           {6, "+", {"4:" + madeRoom, "6:$$hello:6!!0.00"}}},
          fewUnnamed});
}

// A sender that relays beyond its budget is not read until the budget has come back; what
// it sent is relayed whole and in order, and the others are read as before.
TEST(Coordinator, PacesRelaysPerSender) {
    CoordinatorSettings settings;
    // The budget is filled at this rate and starts at the burst of 200 bytes.
    settings.RelayRate = 100; // bytes per second
    settings.RelayBurst = 200;
    Player player(settings);
    for (const Step& step : TwoModels())
        player.Play(step);
    Coordinator& c = player.coordinator;
    // Only the relayed text is charged, not the keyword, so two relays of this text cost 180
    // bytes.
    const std::string text(90, 'r');
    player.Play({1, "$$relay:" + text, {"2:$$from:0.00!!" + text}});
    player.Play({1, "$$relay:" + text, {"2:$$from:0.00!!" + text}});
    EXPECT_TRUE(c.MayRead(1, player.now)); // 180 of 200
    // No request is waiting and no sender is in debt, so there is nothing the timer would have to
    // wake up for.
    EXPECT_FALSE(c.NextDeadline().has_value());
    // Lines already read are relayed even beyond the budget; the debt is waited for.
    player.Play({1, "$$relay:a\r\n$$to:B!!" + text, {"2:$$from:0.00!!a", "2:$$from:0.00!!" + text}});
    EXPECT_FALSE(c.MayRead(1, player.now)); // 200 - 181 - 90 = -71
    // The budget belongs to the sender: the debt of client 1 does not stop client 2 from being
    // read.
    EXPECT_TRUE(c.MayRead(2, player.now));
    ASSERT_TRUE(c.NextDeadline().has_value());
    // A debt of 71 bytes is paid off at 100 bytes per second in 0.71 seconds.
    EXPECT_NEAR(*c.NextDeadline(), player.now + 0.71, 1e-9);
    player.Play({0, "wait 0.7", {}});
    // After 0.7 seconds 70 bytes have come back and the budget stands at -1; the next 0.02 seconds
    // bring it to 1.
    EXPECT_FALSE(c.MayRead(1, player.now));
    player.Play({0, "wait 0.02", {}});
    EXPECT_TRUE(c.MayRead(1, player.now));
    // Its other lines do not cost budget; the budget does not grow beyond the burst.
    player.Play({0, "wait 100", {}});
    player.Play({1, "$$time:", {"1:$$time:0.00"}});
    player.Play({1, "$$relay:" + std::string(201, 'x'), {"2:$$from:0.00!!" + std::string(201, 'x')}});
    // 100 seconds would have brought 10000 bytes, but the budget stops at 200, so a text of 201
    // bytes leaves it at -1.
    EXPECT_FALSE(c.MayRead(1, player.now));
}

// Client 7 never joined, and client 1 leaves twice. Calls for an id that is not connected do
// nothing, so a caller may report the same departure more than once.
TEST(Coordinator, IgnoresClientsItDoesNotKnow) {
    Player player({});
    player.Play({1, "+", {}});
    player.coordinator.Receive(7, "$$continue:1.00\r\n", player.now);
    player.coordinator.Leave(7, player.now);
    player.coordinator.Leave(1, player.now);
    player.coordinator.Leave(1, player.now);
    EXPECT_TRUE(player.Sent().empty());
    EXPECT_EQ(player.coordinator.ClientCount(), 0u);
}

TEST(Coordinator, LogsAHoldThatLasts) {
    CoordinatorSettings settings;
    // Seconds that a waiting request may be held before the log names the model that holds it.
    settings.HoldReport = 2;
    Player player(settings);
    for (const Step& step : TwoModels())
        player.Play(step);
    player.Play({1, "$$continue:5.00", {}});
    // Throws away the lines about joining and naming, so that what is counted later comes from the
    // hold alone.
    player.coordinator.TakeLog();
    // Each call takes the log, so it counts only the lines written since the call before.
    const auto holdLines = [&player] {
        int count = 0;
        for (const std::string& line : player.coordinator.TakeLog())
            if (line.find(
                    "time held at 0.00 by #2 B (has not asked for its next time); waiting: #1 A for 5.00") !=
                std::string::npos)
                ++count;
        return count;
    };
    ASSERT_TRUE(player.coordinator.NextDeadline().has_value());
    // The hold begins with the request, as B is a model that has not asked, and the report is due
    // two seconds later.
    EXPECT_DOUBLE_EQ(*player.coordinator.NextDeadline(), player.now + 2);
    player.Play({0, "wait 1.5", {}});
    EXPECT_EQ(holdLines(), 0);
    player.Play({0, "wait 0.5", {}});
    // 1.5 + 0.5 reaches the two seconds exactly, and that is enough for the report.
    EXPECT_EQ(holdLines(), 1);
    // Said once; no further wake-ups for it.
    EXPECT_FALSE(player.coordinator.NextDeadline().has_value());
    player.Play({0, "wait 10", {}});
    EXPECT_EQ(holdLines(), 0);
}

// The log is compared as a whole and in order, so a line added to or taken from the coordinator's
// log shows here.
TEST(Coordinator, LogsWhatItDoes) {
    CoordinatorSettings settings;
    settings.Until = 10;
    Player player(settings);
    for (const Step& step : TwoModels())
        player.Play(step);
    player.Play({1, "$$continue:12.00", {}});
    // This second request is queued, because B has not asked; it appears in the log only when it
    // is granted.
    player.Play({1, "$$continue:10.00", {}});
    player.Play({2, "$$relay:hi\x1b", {}});
    player.Play({2, "junk", {}});
    // B was the one holding A back, so its departure also brings the grant that ends the log.
    player.Play({2, "-", {}});
    const std::vector<std::string> log = player.coordinator.TakeLog();
    // The escape byte that B relayed is shown as "?", so a client's text cannot put control
    // characters into the log.
    const std::vector<std::string> expected = {
        "#1 connected, greeted at 0.00",
        "#2 connected, greeted at 0.00",
        "#1 is named A",
        "#2 is named B",
        "told #1 A to stop at 10.00 (it asked for 12.00)",
        "#2 B relays to 1 client: hi?",
        "refused a line of #2 B: not a message this server knows",
        "#2 B left",
        "granted 10.00 to #1 A",
    };
    EXPECT_EQ(log, expected);
}

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

// A time as the server must write it: a point and two decimals, and within what the model's
// link takes (from 0 to the latest time).
::testing::AssertionResult WireTime(std::string_view text) {
    const std::size_t point = text.find('.');
    // In "12.50" the point is at 2 and the length is 5, which leaves exactly two decimals. Signs
    // and exponents fail because only digits and points may occur, and the last condition excludes
    // a second point.
    const bool digits =
        point != std::string_view::npos && point > 0 && point + 3 == text.size() &&
        std::all_of(text.begin(), text.end(),
                    [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); }) &&
        text.find('.', point + 1) == std::string_view::npos;
    double value = 0;
    // The form is not enough: ReadWireTime must take the text as well, which refuses a well-formed
    // number beyond the latest time.
    if (!digits || !ReadWireTime(text, value))
        return ::testing::AssertionFailure() << "not a time a model reads: \"" << text << "\"";
    return ::testing::AssertionSuccess();
}

// A line the server sends, read by the link's own rules: the keyword it is classified by
// stands at its start (the link cuts the fields as if it did), and its fields are there.
::testing::AssertionResult ReadByTheLink(std::string_view line) {
    const Classification kind = ClassifyMessage(line);
    // A line without a keyword is sorted out first, so the keyword table is looked up only for a
    // real kind of message. A keyword found further inside a line fails the second condition.
    if (kind.Index == mkPlain || !line.starts_with(MessageKeywords[static_cast<std::size_t>(kind.Index)]))
        return ::testing::AssertionFailure() << "classified as " << kind.Index << ": \"" << line << "\"";
    const std::string_view rest = AfterKeyword(line, kind.KeywordLength);
    const FieldSplit fields = SplitAtSeparator(rest);
    // The time is not in the same place in each message: a greeting "1!!0.00" has it after the
    // separator, "$$from:" has it before, and the grant, the stop and the answer to $$time:
    // consist of nothing else.
    switch (kind.Index) {
    case mkHello:
        if (!fields.Found) return ::testing::AssertionFailure() << "no !!: \"" << line << "\"";
        return WireTime(fields.Rest);
    case mkFrom:
        if (!fields.Found) return ::testing::AssertionFailure() << "no !!: \"" << line << "\"";
        return WireTime(fields.First);
    case mkContinue:
    case mkStop:
    case mkTime:
        return WireTime(rest);
    case mkClients:
    case mkUnknown:
        return ::testing::AssertionSuccess();
    // The other kinds, such as $$name:, are sent by clients; from the server they would be an
    // error.
    default:
        return ::testing::AssertionFailure() << "a message the server does not send: \"" << line << "\"";
    }
}

// Many clients coming, going and sending a mix of good and bad lines cut at random places:
// the global time never goes back, nothing is sent to a client that is gone, and no client
// gets more grants and stops than it asked for.
TEST(Coordinator, KeepsItsRulesUnderRandomTraffic) {
    // The seed is fixed and the generator's numbers are laid down by the C++ standard, so a
    // failure can be repeated.
    std::mt19937 random(20240611);
    CoordinatorSettings settings;
    settings.Until = 500;
    settings.MaxLine = 200;
    Coordinator coordinator(settings);
    // A plain remainder and no distribution class, because distributions may give other numbers
    // with another standard library. n must be above 0.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Times run up to 599.99 and so past the stop time of 500, which brings both grants and stops.
    const auto number = [&] { return std::to_string(pick(600)) + "." + std::to_string(pick(100)); };
    // The plain request is listed twice to be drawn twice as often. The run of up to 299 nines
    // reaches past the line bound of 200, and the noise may itself contain line ends and zero
    // bytes.
    const std::vector<std::function<std::string()>> lines = {
        [&] { return "$$continue:" + number(); },
        [&] { return "$$continue:" + number(); },
        [&] { return "$$newevent:" + number(); },
        [&] { return "$$name:m" + std::to_string(pick(4)); },
        [&] { return std::string("$$time:"); },
        [&] { return std::string("$$clients:"); },
        [&] { return "$$relay:" + number(); },
        [&] { return "$$relay:a $$unknown:b"; },
        [&] {
            const char* far[] = {"1e308", "-3", "1E15", "1.7E307", "-0", "999999999999999.99"};
            return std::string("$$continue:") + far[pick(6)];
        },
        [&] { return "$$to:m" + std::to_string(pick(4)) + "!!hi"; },
        [&] { return "$$continue:" + std::string(static_cast<std::size_t>(pick(300)), '9'); },
        [&] { return std::string("$$continue:x"); },
        [&] {
            std::string noise(static_cast<std::size_t>(pick(40)), ' ');
            for (char& c : noise)
                c = static_cast<char>(pick(256));
            return noise;
        },
    };
    std::map<ClientId, int> asked; // connected clients: requests not yet answered
    // What each client has written but the server has not yet received.
    std::map<ClientId, std::string> unsent;
    double now = 0;
    double global = 0;
    int grants = 0;
    for (int step = 0; step < 20000; ++step) {
        // Up to 0.49 seconds pass in each step, about 4900 seconds in all, so the join timeout
        // comes into play many times.
        now += 0.01 * pick(50);
        // In a hundred steps about 4 join, 3 leave, 2 run the timer and the rest send. With eight
        // clients connected the draws for joining fall through to leaving, and with none connected
        // those for leaving run the timer.
        const int action = pick(100);
        if (action < 4 && asked.size() < 8) {
            asked[coordinator.Join(now)] = 0;
        } else if (action < 7 && !asked.empty()) {
            auto it = std::next(asked.begin(), pick(static_cast<int>(asked.size())));
            // The iterator is erased last, since its key is still needed. With the id gone from
            // the map, any later output to it fails the test.
            coordinator.Leave(it->first, now);
            unsent.erase(it->first);
            asked.erase(it);
        } else if (action < 9) {
            coordinator.Tick(now);
        } else if (!asked.empty()) {
            const ClientId id = std::next(asked.begin(), pick(static_cast<int>(asked.size())))->first;
            std::string line = lines[static_cast<std::size_t>(pick(static_cast<int>(lines.size())))]();
            // Counted when the line is made, even if it is malformed or not yet delivered, so the
            // number is an upper bound on the answers allowed. A new event counts too, because it
            // can bring a grant or a stop.
            if (line.starts_with("$$continue:") || line.starts_with("$$newevent:")) ++asked[id];
            std::string& bytes = unsent[id];
            bytes += line + (pick(2) ? "\r\n" : "\n");
            // The cut lies between nothing and everything, both included. The rest stays in front
            // of the client's next line, as in a real stream.
            const std::size_t cut = static_cast<std::size_t>(pick(static_cast<int>(bytes.size()) + 1));
            coordinator.Receive(id, std::string_view(bytes).substr(0, cut), now);
            // Erased only after Receive, which was given a view into these bytes.
            bytes.erase(0, cut);
        }
        ASSERT_GE(coordinator.GlobalTime(), global);
        global = coordinator.GlobalTime();
        for (const server::Outgoing& out : coordinator.TakeOutput()) {
            // This has to come before the lookups with [] below, which would quietly add an
            // unknown id.
            ASSERT_TRUE(asked.contains(out.To)) << out.Line;
            ASSERT_TRUE(out.Line.ends_with("\r\n"));
            // The only "\n" is the last character, so one entry is one line even if the text came
            // from another client's noise.
            ASSERT_EQ(out.Line.find('\n'), out.Line.size() - 1) << out.Line;
            ASSERT_TRUE(ReadByTheLink(std::string_view(out.Line).substr(0, out.Line.size() - 2)));
            if (out.Close) {
                // After its last line the client counts as gone: one more line to it would fail
                // the check above.
                asked.erase(out.To);
                unsent.erase(out.To);
                continue;
            }
            if (out.Line.starts_with("$$continue:") || out.Line.starts_with("$$stop:")) {
                // The count is compared before it is lowered, so there must be at least one open
                // request for each grant or stop.
                ASSERT_GT(asked[out.To]--, 0) << "an answer nobody asked for: " << out.Line;
                grants += out.Line.starts_with("$$continue:") ? 1 : 0;
            }
            if (out.Line.starts_with("$$continue:")) {
                // 11 is the length of "$$continue:"; no grant may lie beyond the stop time.
                ASSERT_LE(std::stod(out.Line.substr(11)), 500.0);
            }
        }
        // Takes the log in each step so that it does not pile up over the 20000 steps.
        coordinator.TakeLog();
    }
    EXPECT_GT(grants, 100); // the traffic did reach the granting rules
}

} // namespace
} // namespace orvek::testing
