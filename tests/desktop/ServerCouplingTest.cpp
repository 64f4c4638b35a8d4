// The main window coupled to the real orvek-server: the address typed into the settings
// panel, the run paced by the server to its stop time, the connection in the trace and the
// traffic in the message log; a server that is not there ends the run with a message box.

#include "GuiFixture.h"

#include "desktop/SettingsPanel.h"
#include "model/HalvoWindow.h"

#include "../support/ServerProcess.h"
#include "../support/WorkingFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdlib>

namespace orvek::testing {
namespace {

class ServerCouplingTest : public GuiTest {
public:
    ServerCouplingTest() : GuiTest(halvo::HalvoModelAlone()) {
        SetModelName("halvo");
        form->show();
        form->SetTrace(true);
    }
    // The address (and the message log box) through the panel, as a user sets them.
    void Couple(const std::string& address, bool log) {
        SettingsPanel& panel = form->Settings();
        panel.GoEditTheSettings();
        QLineEdit* field = panel.ServerAddressCombo()->lineEdit();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(address));
        if (log) QTest::mouseClick(panel.MessageCheckBox(), Qt::LeftButton);
        QTest::mouseClick(panel.OKButton(), Qt::LeftButton);
    }
    bool PaneHas(const std::string& text) const {
        const auto lines = PaneLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    WorkingFolder folder; // for the message log
    RunDriver driver;
};

TEST_F(ServerCouplingTest, TheServerPacesTheRunToItsStopTime) {
    // Run once more in a locale with a decimal comma (tests/desktop/CMakeLists.txt), which the
    // application takes on: the times on the wire keep their point.
    if (const char* point = std::getenv("ORVEK_EXPECT_DECIMAL_POINT")) {
        ASSERT_STREQ(std::localeconv()->decimal_point, point)
            << "the locale " << std::setlocale(LC_NUMERIC, nullptr)
            << " did not take (scripts/install-deps.sh generates de_DE.UTF-8)";
    }
    ServerProcess server({"--port", "0", "--until", "300"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();
    Couple("127.0.0.1:" + std::to_string(port), true);
    EXPECT_EQ(form->HeaderText(0).toStdString(), "ServerAddress: 127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(form->HeaderText(4).toStdString(), "Message Log: On");
    // A picture of the run's start, with the connection in the trace, when one is asked for.
    if (const char* shots = std::getenv("ORVEK_SHOTS"))
        driver
            .Then(
                "interrupt", [&] { Item("InterruptItem")->trigger(); }, [] { return Now() >= 12; })
            .Then(
                "picture",
                [&] {
                    form->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/halvo-coupled.png"));
                    Item("ResumeItem")->trigger();
                },
                [] { return GetRunState() == rsInterrupted; });
    driver.StartAndRun(*form);
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 300);
    EXPECT_TRUE(PaneHas("Connection called"));
    EXPECT_TRUE(PaneHas("Connected to Server"));
    const std::string log = ReadWholeFile("halvo.log");
    EXPECT_NE(log.find("0.00 received: $$hello:1!!0.00\r\n"), std::string::npos) << log.substr(0, 400);
    EXPECT_NE(log.find("0.00 sent: $$name:halvo\r\n\r\n"), std::string::npos) << log.substr(0, 400);
    EXPECT_NE(log.find("received: $$stop:300.00\r\n"), std::string::npos);
    EXPECT_NE(server.WaitForLog("halvo"), std::nullopt);
}

TEST_F(ServerCouplingTest, AServerThatIsNotThereEndsTheRunWithAMessageBox) {
    std::string address;
    {
        ServerProcess gone({"--port", "0"});
        address = "127.0.0.1:" + std::to_string(gone.Port());
    }
    Couple(address, false);
    MessageBoxAnswers answers;
    driver.StartAndRun(*form);
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 0);
    EXPECT_TRUE(PaneHas("Connection failed"));
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("failed: Connection refused. The run ends."), std::string::npos)
        << answers.texts[0];
}

} // namespace
} // namespace orvek::testing
