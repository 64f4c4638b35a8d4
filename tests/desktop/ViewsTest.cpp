// The element and queue views: opened from the status bar, interrupting a running run,
// filled from the registries with their columns, formats and row rules, refilled anew.

#include "GuiFixture.h"

#include <orvek/library/ElementRegistries.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>
#include "desktop/StatusPanels.h"
#include "model/HalvoWindow.h"
#include "views/ElementForm.h"
#include "views/QueueForm.h"
#include "views/StringGrid.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QTest>

namespace orvek::testing {
namespace {

using Table = std::vector<std::vector<std::string>>;

// An element whose process is a function given by the test.
class Actor : public OrvekElement {
public:
    // body_ is set only after the base constructor has returned, so the process must not run
    // during construction. The tests call Start later.
    Actor(const std::string& name, std::function<void(Actor&)> body)
        : OrvekElement(name, &Actor::Process), body_(std::move(body)) {}
    void Process() override {
        // Calling an empty std::function would throw, so an actor given no body simply returns.
        if (body_) body_(*this);
    }

private:
    // Receives the actor itself, so a lambda written before the object exists can still enter and
    // leave queues as that actor.
    std::function<void(Actor&)> body_;
};

// An element without a process of its own (like a ship).
class Thing : public OrvekElement {
public:
    // Thing declares no Process, so this pointer names the inherited one. The element view lists
    // such an element as Data with event time Never.
    explicit Thing(const std::string& name) : OrvekElement(name, &Thing::Process) {}
};

// Row 0 of the grid holds the headers, so the expected tables begin with them. Cells are compared
// as text, which makes rounding and blanks part of the check.
Table Cells(const StringGrid& grid) {
    Table table;
    for (int row = 0; row < grid.RowCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < grid.ColumnCount(); ++column)
            cells.push_back(grid.Cell(row, column).toStdString());
        table.push_back(cells);
    }
    return table;
}

const std::vector<std::string> elementHeaders = {"Name",      "ArrivalTime", "Status",
                                                 "Eventtime", "Queue",       "QueueTime"};
const std::vector<std::string> queueHeaders = {"Name",       "Length", "Avg.Lgth", "Max.Lgth",
                                               "Tot.Passed", "Direct", "Avg. WT",  "Max. WT"};

class ViewsTest : public GuiTest {
protected:
    explicit ViewsTest(const DesktopModel& model = {}) : GuiTest(model) {}
    void SetUp() override { form->show(); }
    void TearDown() override {
        // Elements go before the queues because some are still members when a test ends: Worker
        // stays in Q1 and Q2. An element a test has already deleted must be out of `made`, or it
        // would be deleted twice.
        for (OrvekElement* element : made)
            delete element;
        made.clear();
        queues.clear();
    }
    // Releases the left button over the status bar, `offset` pixels into `panel`, as the user does.
    void ClickStatusBar(int panel, int offset = 50) {
        // The panel's left edge turns a panel number into a position inside the bar; only x
        // varies. Panel 1 opens the elements, panel 2 the queues.
        QTest::mouseClick(form->findChild<StatusPanels*>(QStringLiteral("OrvekStatusBar")), Qt::LeftButton,
                          {}, QPoint(form->StatusPanelLeft(panel) + offset, 12));
    }
    // Both readers dereference the form unchecked, so the view must exist before they are called.
    Table ElementTable() const { return Cells(views.ElementForm()->ElementGrid()); }
    Table QueueTable() const { return Cells(views.QueueForm()->QueueGrid()); }

    std::vector<OrvekElement*> made; // elements the test deletes itself
    // Held by pointer so that references such as q1 stay valid when the vector grows and moves its
    // entries.
    std::vector<std::unique_ptr<OrvekQueue>> queues;
};

TEST_F(ViewsTest, TheViewsOpenBelowTheMainWindowsMenuSoThatResumeStaysInReach) {
    form->show();
    // Screen positions are only meaningful once the window system has really shown the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const QMenuBar* menu = form->menuBar();
    // The menu's own coordinates are relative to its window; they are mapped to the screen to be
    // comparable with the views' frames.
    const QRect menuOnScreen(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    ClickStatusBar(1);
    ClickStatusBar(2);
    for (QWidget* view : {static_cast<QWidget*>(views.ElementForm()), static_cast<QWidget*>(views.QueueForm())}) {
        ASSERT_NE(view, nullptr);
        // frameGeometry includes the title bar and borders, so a view whose frame alone overlaps
        // the menu fails too.
        EXPECT_FALSE(view->frameGeometry().intersects(menuOnScreen))
            << view->windowTitle().toStdString() << " covers the menu";
    }
}

TEST_F(ViewsTest, WithNoElementsOrQueuesTheViewsShowTheirHeadersAndOneEmptyRow) {
    ClickStatusBar(1);
    ASSERT_NE(views.ElementForm(), nullptr);
    EXPECT_TRUE(views.ElementForm()->isVisible());
    EXPECT_EQ(views.ElementForm()->windowTitle(), QStringLiteral("Elements"));
    EXPECT_EQ(ElementTable(), (Table{elementHeaders, {"", "", "", "", "", ""}}));

    ClickStatusBar(2);
    ASSERT_NE(views.QueueForm(), nullptr);
    EXPECT_TRUE(views.QueueForm()->isVisible());
    EXPECT_EQ(views.QueueForm()->windowTitle(), QStringLiteral("Queues"));
    EXPECT_EQ(QueueTable(), (Table{queueHeaders, {"", "", "", "", "", "", "", ""}}));

    // Column widths are 20 or 10 times the grid font's size in points; nobody resizes them.
    const StringGrid& elements = views.ElementForm()->ElementGrid();
    // At 8 points the factors 20 and 10 give columns of 160 and 80 pixels.
    const int size = elements.font().pointSize();
    EXPECT_EQ(size, 8);
    const int elementFactors[] = {20, 10, 20, 10, 20, 10};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(elements.horizontalHeader()->sectionSize(column), elementFactors[column] * size);
    EXPECT_EQ(elements.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    const StringGrid& queueGrid = views.QueueForm()->QueueGrid();
    // Only the Name column is wide here; the seven figures after it get 80 pixels each.
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(queueGrid.horizontalHeader()->sectionSize(column), (column == 0 ? 20 : 10) * size);
    EXPECT_EQ(elements.verticalHeader()->defaultSectionSize(), 16);
    EXPECT_EQ(elements.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(ViewsTest, AfterSomeEventsTheViewsShowStatusesTimesMembershipsAndStatistics) {
    auto& q1 = *queues.emplace_back(std::make_unique<OrvekQueue>("Q1"));
    auto& q2 = *queues.emplace_back(std::make_unique<OrvekQueue>("Q2"));
    // Joins Q1 at 0 and Q2 at 1 and leaves neither, so it fills two rows. Its next event is at 1 +
    // 10 = 11.
    auto* worker = new Actor("Worker", [&](Actor& self) {
        self.EnterQueue(q1);
        Hold(1);
        self.EnterQueue(q2);
        Hold(10);
    });
    auto* waiter = new Actor("Waiter", [](Actor&) {
        Hold(2);
        for (;;)
            StandBy(); // its condition never holds
    });
    // Would wake at 100, but Boss interrupts it at 3, so its event time becomes Never.
    auto* sleeper = new Actor("Sleeper", [](Actor&) { Hold(100); });
    auto* idle = new Thing("Idle");
    // At time 3 Q1 briefly holds Idle, Worker and Boss, its maximum of 3, then drops back to
    // Worker alone. Boss next wakes at 3 + 5 = 8.
    auto* boss = new Actor("Boss", [&](Actor& self) {
        Hold(3);
        sleeper->Interrupt();
        self.EnterQueue(q1);
        idle->LeaveQueue(q1);
        self.LeaveQueue(q1); // no time in the queue: a direct departure
        self.EnterQueue(q2);
        // Created during the run, so its arrival time is 3.00, and appended last, which the
        // reopening step relies on.
        made.push_back(new Thing("Late"));
        Hold(5);
    });
    // Filled before the run starts: assigning later would drop Late from the list and leave it
    // undeleted.
    made = {worker, waiter, sleeper, idle, boss};
    // Idle joins before the run, at time 0, and is taken out by Boss at 3: a wait of 3.00.
    idle->EnterQueue(q1);
    for (Actor* actor : {worker, waiter, sleeper, boss})
        actor->Start(0);
    // Falls between the events at 3 and 8, so the tables show a settled state.
    SetBreakTime(4.5);

    RunDriver driver;
    Table firstFilling;
    driver
        .Then(
            "open both views at the break",
            [&] {
                EXPECT_EQ(Now(), 4.5);
                // Offsets 1 and 0 hit the leftmost pixels of the panels, checking that the edge
                // already belongs to the panel.
                ClickStatusBar(1, 1);
                firstFilling = ElementTable();
                ClickStatusBar(2, 0);
            },
            [] { return GetRunState() == rsInterrupted; })
        .Then("reopen after an element went", [&] {
            // Closing only hides the form: the same pointer is used again on the next line.
            views.ElementForm()->close();
            EXPECT_FALSE(views.ElementForm()->isVisible());
            // Late is the last entry because Boss appended it during the run. Removing it from
            // `made` keeps TearDown from deleting it again.
            delete made.back(); // Late
            made.pop_back();
            ClickStatusBar(1);
            // Quit alone does not finish an interrupted run here; Resume follows so that
            // StartAndRun can return.
            Item("QuitItem")->trigger();
            Item("ResumeItem")->trigger();
        });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();

    // An element's first queue shares its row, and a further queue gets a row with the other
    // columns blank. Waiter has stood by since 2 but shows 3.00, the time of the last event before
    // the break.
    const Table expected = {elementHeaders,
                            {"Worker", "0.00", "Scheduled on Time", "11.00", "Q1", "0.00"},
                            {"", "", "", "", "Q2", "1.00"},
                            {"Waiter", "0.00", "Scheduled on State", "3.00", "", ""},
                            {"Sleeper", "0.00", "Interrupted", "Never", "", ""},
                            {"Idle", "0.00", "Data", "Never", "", ""},
                            {"Boss", "0.00", "Scheduled on Time", "8.00", "Q2", "3.00"},
                            {"Late", "3.00", "Data", "Never", "", ""}};
    EXPECT_EQ(firstFilling, expected);
    // Refilled from scratch: Late's row is gone and nothing of it is left over.
    Table withoutLate = expected;
    // Late was created last and so has the last row.
    withoutLate.pop_back();
    EXPECT_EQ(ElementTable(), withoutLate);
    EXPECT_TRUE(views.ElementForm()->isVisible());

    // The averages run to each queue's last change at 3, not to the break at 4.5. Q1 held two
    // elements for 3 units, 6 / 3 = 2.0; Q2 held one from 1 to 3, 2 / 3 = 0.7. Q1's waits are
    // Idle's 3 and Boss's 0, so the mean over two departures is 1.50.
    EXPECT_EQ(QueueTable(), (Table{queueHeaders,
                                   {"Q1", "1", "2.0", "3", "2", "1", "1.50", "3.00"},
                                   {"Q2", "2", "0.7", "2", "0", "0", "0.00", "0.00"}}));
}

TEST_F(ViewsTest, OpeningAViewDuringARunInterruptsItFirst) {
    Ticker("Ticker", 1.0);
    RunDriver driver;
    driver
        .Then(
            "open the queue view while running",
            [&] {
                ClickStatusBar(2);
                // Checked straight after the click, in the same step: the run must be interrupted
                // by the time the click returns.
                EXPECT_EQ(GetRunState(), rsInterrupted);
                EXPECT_TRUE(Item("ResumeItem")->isEnabled());
                EXPECT_FALSE(Item("InterruptItem")->isEnabled());
                EXPECT_TRUE(views.QueueForm()->isVisible());
            },
            [] { return ActivationCount() >= 3; })
        .Rounds(20)
        .Then("the run waits; end it", [&] {
            // The run must still be interrupted after the rounds in between; an open view does not
            // let it go on by itself.
            EXPECT_EQ(GetRunState(), rsInterrupted);
            Item("QuitItem")->trigger();
            Item("ResumeItem")->trigger();
        });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
}

TEST_F(ViewsTest, ElementInTwoModelQueuesFillsTwoRowsAndRowsGrowOnlyAsNeeded) {
    // Filled by hand, without registries or a run, so that row rules and formats are tested on
    // chosen values.
    TElementForm view;
    view.AddElementRow("A", "Passive", 1.006, Never);
    view.AddMembershipRow("Q1", 2.5);
    view.AddMembershipRow("Q2", 3.25);
    view.AddElementRow("B", "Scheduled on Time", 0, 12.345);
    view.AddElementRow("C", "Data", 7, Never);
    view.AddMembershipRow("Q3", 7);
    EXPECT_EQ(Cells(view.ElementGrid()), (Table{elementHeaders,
                                                {"A", "1.01", "Passive", "Never", "Q1", "2.50"},
                                                {"", "", "", "", "Q2", "3.25"},
                                                {"B", "0.00", "Scheduled on Time", "12.35", "", ""},
                                                {"C", "7.00", "Data", "Never", "Q3", "7.00"}}));
    view.ResetGrid();
    EXPECT_EQ(Cells(view.ElementGrid()), (Table{elementHeaders, {"", "", "", "", "", ""}}));
    // Takes over the blank row that ResetGrid left instead of adding one below it, so no empty row
    // stays above D.
    view.AddElementRow("D", "Current", 1, Never);
    EXPECT_EQ(Cells(view.ElementGrid()), (Table{elementHeaders, {"D", "1.00", "Current", "Never", "", ""}}));

    TQueueForm queueView;
    // 0.125 is exact in binary and so a true tie at two decimals; the expected 0.13 means ties
    // round up, where printf would normally give 0.12.
    queueView.AddQueueRow("Q", 3, 1.26, 4, 10, 2, 0.125, 7);
    queueView.AddQueueRow("R", 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Cells(queueView.QueueGrid()), (Table{queueHeaders,
                                                   {"Q", "3", "1.3", "4", "10", "2", "0.13", "7.00"},
                                                   {"R", "0", "0.0", "0", "0", "0", "0.00", "0.00"}}));
}

class HalvoViewsTest : public ViewsTest {
protected:
    // Passes a model to the fixture, so its elements and queues exist before the test body runs.
    HalvoViewsTest() : ViewsTest(halvo::HalvoModelAlone("halvo-batch")) {}
};

TEST_F(HalvoViewsTest, BeforeStartTheModelShowsItsTwoProcessesAndThreeEmptyQueues) {
    EXPECT_EQ(form->StatusText(1), QStringLiteral("Elements: 2"));
    EXPECT_EQ(form->StatusText(2), QStringLiteral("Queues: 3"));
    views.ShowElements();
    // Both processes are already scheduled for time 0 although Start has not been chosen.
    EXPECT_EQ(ElementTable(), (Table{elementHeaders,
                                     {"Generator", "0.00", "Scheduled on Time", "0.00", "", ""},
                                     {"LockKeeper", "0.00", "Scheduled on Time", "0.00", "", ""}}));
    views.ShowQueues();
    EXPECT_EQ(QueueTable(), (Table{queueHeaders,
                                   {"Lock", "0", "0.0", "0", "0", "0", "0.00", "0.00"},
                                   {"LeftArrivals", "0", "0.0", "0", "0", "0", "0.00", "0.00"},
                                   {"RightArrivals", "0", "0.0", "0", "0", "0", "0.00", "0.00"}}));
    EXPECT_EQ(GetRunState(), rsIdle); // nothing to interrupt before Start
}

} // namespace
} // namespace orvek::testing
