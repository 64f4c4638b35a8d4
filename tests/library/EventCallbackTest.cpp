// The per-event callback hands server questions and messages to the model's handlers.

#include <orvek/library/EventCallback.h>
#include <orvek/library/MsgString.h>
#include "LibraryFixture.h"

#include "../support/WritableStatus.h"

#include <string>
#include <vector>

namespace orvek::testing {
namespace {

// Checks how EventCallback hands the pending question and the pending message in the status to the
// handlers installed in Callback(). Each test plants texts through WritableStatus, calls
// EventCallback directly and compares what the handlers appended to `seen`. A text is taken out of
// the status only when its handler is installed; otherwise it waits there for a later call. The
// number of a question goes to LastQuestionNumber as part of the delivery, so it stays unchanged
// while the question waits.
class ServerTextsTest : public LibraryTest {
protected:
    ServerTextsTest() { InstallEventCallback(nullptr); }

    std::vector<std::string> seen; // what the handlers were given, in order
};

TEST_F(ServerTextsTest, QuestionGoesToItsHandlerWithAReaderOnItsBody) {
    std::int32_t numberDuringHandler = 0;
    Callback().QuestionHandler = [&](TMsgString& reader, const std::string& head) {
        // Read inside the handler to show that the number is already set when the handler runs,
        // not only after it returns.
        numberDuringHandler = Callback().LastQuestionNumber;
        seen.push_back(head);
        seen.push_back(std::to_string(reader.GetInteger()));
        seen.push_back(reader.GetBoolean() ? "true" : "false");
        seen.push_back(std::to_string(reader.GetDouble()));
        seen.push_back(reader.Error() ? "error" : "no error");
        seen.push_back("[" + reader.GetString() + "]");
    };
    // Fields end at "!!" and the blanks around 12 and yes do not disturb the reading: the body
    // gives 12, true and 3.5, which std::to_string writes as 3.500000. Nothing is left for the
    // final GetString, which then gives an empty string.
    orvek::testing::WritableStatus().PendingQuestion = TQuestion{17, " 12 !! yes !!3.5", "depth"};
    EventCallback();

    EXPECT_EQ(seen, (std::vector<std::string>{"depth", "12", "true", "3.500000", "no error", "[]"}));
    EXPECT_EQ(numberDuringHandler, 17);
    EXPECT_EQ(Callback().LastQuestionNumber, 17);
    EXPECT_FALSE(Status().PendingQuestion.has_value());

    EventCallback(); // taken once only
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(ServerTextsTest, WithoutHandlersQuestionAndMessageStayPending) {
    orvek::testing::WritableStatus().PendingQuestion = TQuestion{5, "1!!2", "head"};
    orvek::testing::WritableStatus().PendingMessage = "$$time:12";
    EventCallback();
    ASSERT_TRUE(Status().PendingQuestion.has_value());
    EXPECT_EQ(Status().PendingQuestion->Number, 5);
    EXPECT_EQ(Status().PendingQuestion->Body, "1!!2");
    EXPECT_EQ(Status().PendingMessage, "$$time:12");
    EXPECT_EQ(Callback().LastQuestionNumber, 0);

    // A handler installed later gets what waited.
    Callback().QuestionHandler = [&](TMsgString& reader, const std::string& head) {
        seen.push_back(head + ":" + std::to_string(reader.GetInteger()));
    };
    EventCallback();
    EXPECT_EQ(seen, std::vector<std::string>{"head:1"});
    EXPECT_EQ(Callback().LastQuestionNumber, 5);
    EXPECT_EQ(Status().PendingMessage, "$$time:12"); // still no message handler
}

TEST_F(ServerTextsTest, QuestionComesBeforeMessageAndEachHandlerOnlyGetsItsOwn) {
    Callback().QuestionHandler = [&](TMsgString& reader, const std::string& head) {
        seen.push_back("question " + head + " " + reader.GetString());
    };
    Callback().MessageHandler = [&](const std::string& text) { seen.push_back("message " + text); };

    // The message is planted before the question, so the order seen below comes from EventCallback
    // and not from the order of arrival.
    orvek::testing::WritableStatus().PendingMessage = "hello";
    orvek::testing::WritableStatus().PendingQuestion = TQuestion{-3, "body", "head"};
    EventCallback();
    EXPECT_EQ(seen, (std::vector<std::string>{"question head body", "message hello"}));
    EXPECT_EQ(Callback().LastQuestionNumber, -3);
    EXPECT_TRUE(Status().PendingMessage.empty());

    seen.clear();
    orvek::testing::WritableStatus().PendingMessage = "only a message";
    EventCallback();
    EXPECT_EQ(seen, std::vector<std::string>{"message only a message"});
    EXPECT_EQ(Callback().LastQuestionNumber, -3); // kept until the next question
}

} // namespace
} // namespace orvek::testing
