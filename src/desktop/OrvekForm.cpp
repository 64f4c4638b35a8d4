#include <orvek/desktop/OrvekForm.h>

#include "desktop/OrvekAnimationForm.h"
#include "desktop/SettingsPanel.h"

#include "desktop/StatusPanels.h"

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/kernel/Trace.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <vector>

namespace orvek {
namespace {

constexpr int HeaderHeight = 17;
constexpr int SplitterWidth = 3;
// The status bar's first panel: the clock, as the per-event callback writes it.
QString ClockPanelText() {
    return QStringLiteral("Time: ") + QString::fromStdString(Trimmed(ClockText12(Now())));
}

constexpr int MinPanelWidth = 30; // the splitter leaves at least this much on either side
constexpr int SectionWidths[TOrvekForm::HeaderSectionCount] = {160, 120, 120, 120, 120};
const char* const InitialSections[TOrvekForm::HeaderSectionCount] = {
    "Server Address:", "Break:", "Output: Screen", "Animation: Off", "Message Log: Off"};

// The bar between the trace panel and the rest of the window; dragging it sets the
// panel's width.
class SplitterBar : public QWidget {
public:
    SplitterBar(QWidget* parent, std::function<void(int)> drag) : QWidget(parent), drag_(std::move(drag)) {
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) grabOffset_ = static_cast<int>(event->position().x());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        const int x = mapToParent(event->position().toPoint()).x() - grabOffset_;
        drag_(x);
    }

private:
    std::function<void(int)> drag_;
    int grabOffset_ = 0;
};

QFont ControlFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setBold(true);
    return font;
}

} // namespace

TOrvekForm::TOrvekForm() {
    GoCreateOrvekForm();
}

TOrvekForm::~TOrvekForm() = default;

void TOrvekForm::GoCreateOrvekForm() {
    setObjectName(QStringLiteral("OrvekForm"));
    setWindowTitle(QStringLiteral("Orvek"));
    // Space interrupts a run while the window itself has the focus; clicks on its
    // background, the trace panel and the check boxes give the focus back to it.
    setFocusPolicy(Qt::StrongFocus);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client_);

    CreateMenu();
    CreateHeader();
    CreateTracePanel();
    CreateStatusBar();
    settingsPanel_ = new SettingsPanel(*this, client_);
    client_->installEventFilter(this);
    tracePanel_->installEventFilter(this);

    animationOn_ = false;
    Callback().LastAnimationTime = -1;
    closeRequested_ = false;
    move(328, 183);
    resize(696, 413);
    CheckFormResize();
}

void TOrvekForm::CreateMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("OrvekMainMenu"));
    auto item = [&](const char* name, const char* text, const char* hint) {
        QAction* action = bar->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(QString::fromLatin1(hint));
        return action;
    };
    startItem_ = item("StartItem", "&Start", "Start Simulation");
    interruptItem_ = item("InterruptItem", "&Interrupt", "Interrupt Simulation");
    resumeItem_ = item("ResumeItem", "&Resume", "Resume Simulation");
    quitItem_ = item("QuitItem", "&Quit", "");
    startItem_->setEnabled(true);
    interruptItem_->setEnabled(false);
    resumeItem_->setEnabled(false);
    quitItem_->setEnabled(true);
    // Start runs the whole simulation; it is queued so that the run does not sit inside
    // the menu bar's own mouse or key handling.
    connect(startItem_, &QAction::triggered, this, &TOrvekForm::GoStartSimulation, Qt::QueuedConnection);
    connect(interruptItem_, &QAction::triggered, this, &TOrvekForm::GoInterruptSimulation);
    connect(resumeItem_, &QAction::triggered, this, &TOrvekForm::GoResumeSimulation);
    connect(quitItem_, &QAction::triggered, this, &TOrvekForm::GoQuitSimulation);
}

void TOrvekForm::CreateHeader() {
    headerModel_ = new QStandardItemModel(0, HeaderSectionCount, this);
    header_ = new QHeaderView(Qt::Horizontal, client_);
    header_->setObjectName(QStringLiteral("HeaderControl1"));
    header_->setModel(headerModel_);
    header_->setSectionsMovable(false);
    header_->setSectionsClickable(true);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = header_->font();
    font.setPixelSize(11);
    header_->setFont(font);
    header_->setFixedHeight(HeaderHeight);
    for (int i = 0; i < HeaderSectionCount; ++i) {
        header_->resizeSection(i, SectionWidths[i]);
        SetHeaderText(i, QString::fromLatin1(InitialSections[i]));
    }
    // Any section opens the settings panel.
    connect(header_, &QHeaderView::sectionClicked, this, [this] { settingsPanel_->GoEditTheSettings(); });
}

void TOrvekForm::CreateTracePanel() {
    tracePanel_ = new QFrame(client_);
    tracePanel_->setObjectName(QStringLiteral("TracePanel"));
    tracePanel_->setFrameStyle(QFrame::Box | QFrame::Plain);
    tracePanel_->setLineWidth(1);
    tracePanel_->setAutoFillBackground(true);
    QPalette colours = tracePanel_->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, Qt::black);
    tracePanel_->setPalette(colours);

    stepBevel_ = new QFrame(tracePanel_);
    stepBevel_->setObjectName(QStringLiteral("StepBevel"));
    stepBevel_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    stepBevel_->setGeometry(88, 8, 129, 35);

    auto checkBox = [&](const char* name, const char* text, int x) {
        auto* box = new QCheckBox(QString::fromLatin1(text), tracePanel_);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(ControlFont());
        box->setFocusPolicy(Qt::NoFocus);
        box->adjustSize();
        box->move(x, 16);
        return box;
    };
    traceCheckBox_ = checkBox("TraceCheckBox", "Trace", 16);
    stepModeCheckBox_ = checkBox("StepModeCheckBox", "Step Mode", 96);
    connect(traceCheckBox_, &QCheckBox::clicked, this, &TOrvekForm::TraceCheckClick);
    connect(stepModeCheckBox_, &QCheckBox::clicked, this, &TOrvekForm::StepModeCheckClick);

    stepButton_ = new QToolButton(tracePanel_);
    stepButton_->setObjectName(QStringLiteral("StepButton"));
    stepButton_->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    stepButton_->setToolTip(QStringLiteral("Next Step"));
    stepButton_->setFocusPolicy(Qt::NoFocus);
    // At least 4 pixels right of the check box's text, which is wider in some fonts than
    // the design allows; the bevel grows around both.
    const int stepLeft = std::max(181, stepModeCheckBox_->geometry().right() + 5);
    stepButton_->setGeometry(stepLeft, 14, 25, 23);
    stepBevel_->resize(std::max(stepBevel_->width(), stepLeft + 25 + 11 - stepBevel_->x()), stepBevel_->height());
    stepButton_->hide();
    connect(stepButton_, &QToolButton::clicked, this, &TOrvekForm::ExecuteNextStep);

    traceMemo_ = new QPlainTextEdit(tracePanel_);
    traceMemo_->setObjectName(QStringLiteral("TraceMemo"));
    traceMemo_->setReadOnly(true);
    traceMemo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    traceMemo_->setFocusPolicy(Qt::StrongFocus);
    traceMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    traceMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    traceMemo_->setMaximumBlockCount(TraceLineLimit);
    // The pane follows the newest line unless the user scrolls away from the end (wheel,
    // scroll bar); scrolling back to the end follows again. The pane's own test (is the
    // last line in view before a line comes) fails for good once lines came while the
    // pane was a sliver, so it is not relied on.
    QScrollBar* traceBar = traceMemo_->verticalScrollBar();
    connect(traceBar, &QScrollBar::actionTriggered, this,
            [this, traceBar] { followTrace_ = traceBar->sliderPosition() >= traceBar->maximum(); });
    traceFlush_ = new QTimer(this);
    traceFlush_->setSingleShot(true);
    traceFlush_->setInterval(CallbackSettings::DisplayFrame);
    connect(traceFlush_, &QTimer::timeout, this, &TOrvekForm::FlushTraceLines);
    runFrames_ = new QTimer(this);
    runFrames_->setInterval(CallbackSettings::DisplayFrame);
    connect(runFrames_, &QTimer::timeout, this, &TOrvekForm::ShowRunFrame);
    // Trace lines align their clocks and times in fixed-width fields.
    traceMemo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    traceMemo_->hide();

    splitter_ = new SplitterBar(client_, [this](int width) { DragSplitter(width); });
    splitter_->setObjectName(QStringLiteral("Splitter1"));
}

void TOrvekForm::CreateStatusBar() {
    statusBar_ = new StatusPanels(client_);
    statusBar_->setObjectName(QStringLiteral("OrvekStatusBar"));
    statusBar_->SetText(0, QStringLiteral("Time:"));
    // Wide enough for the widest clock: below 1E18 a clock has at most 18 digits before
    // its two decimals; from there on it is written in exponent form, which is narrower.
    statusBar_->FitPanelTo(0, QStringLiteral("Time: ") + QString(18, QLatin1Char('9')) + QStringLiteral(".99"));
    statusBar_->SetText(1, QStringLiteral("Elements:    "));
    statusBar_->SetText(2, QStringLiteral("Queues:"));
    statusBar_->SetMouseUpHandler(
        [this](Qt::MouseButton button, int x) { CheckStatusBarMouseUp(button, x); });
}

// ---- layout

void TOrvekForm::CheckFormResize() {
    header_->setGeometry(0, 0, client_->width(), HeaderHeight);
    statusBar_->setGeometry(0, client_->height() - statusBar_->height(), client_->width(),
                            statusBar_->height());
    tracePanel_->move(0, header_->y() + header_->height());
    tracePanel_->resize(client_->width() / 2, tracePanel_->height());
    ArrangeTracePanel();
    settingsPanel_->Place(client_->width(), header_->y() + header_->height());
    RefreshStatusPanels();
}

void TOrvekForm::ArrangeTracePanel() {
    if (TraceOn()) {
        // The panel reaches down to the status bar, so the pane's last lines are not hidden under it.
        const int height = client_->height() - statusBar_->height() - tracePanel_->y();
        tracePanel_->resize(tracePanel_->width(), std::max(height, stepBevel_->height() + 10));
        GoResizeTraceMemo();
        traceMemo_->show();
    } else {
        tracePanel_->resize(tracePanel_->width(), stepBevel_->height() + 10);
        traceMemo_->hide();
        GoResizeTraceMemo();
    }
}

void TOrvekForm::GoResizeTraceMemo() {
    const int top = traceCheckBox_->y() + 30;
    traceMemo_->setGeometry(5, top, std::max(tracePanel_->width() - 10, 0),
                            std::max(tracePanel_->height() - top - 5, 0));
    FollowTrace();
    splitter_->setGeometry(tracePanel_->x() + tracePanel_->width(), tracePanel_->y(), SplitterWidth,
                           tracePanel_->height());
}

void TOrvekForm::DragSplitter(int panelWidth) {
    const int most = std::max(client_->width() - SplitterWidth - MinPanelWidth, MinPanelWidth);
    tracePanel_->resize(std::clamp(panelWidth, MinPanelWidth, most), tracePanel_->height());
}

bool TOrvekForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == client_)
            CheckFormResize();
        else if (watched == tracePanel_)
            GoResizeTraceMemo();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TOrvekForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    RefreshStatusPanels();
}

// ---- trace and step mode

bool TOrvekForm::TraceOn() const {
    return Trace().TraceOn;
}

void TOrvekForm::SetTrace(bool on) {
    Trace().TraceOn = on;
    traceCheckBox_->setChecked(on);
    ArrangeTracePanel();
}

void TOrvekForm::SetStepMode(bool on) {
    stepOn_ = on;
    stepModeCheckBox_->setChecked(on);
    stepButton_->setVisible(on);
    if (!KernelStarted()) return;
    if (on)
        StepModeOn();
    else
        StepModeOff();
    // Step Mode off lets an interrupted run go on: the menu says so.
    if (runInProgress_) SyncRunCommands();
}

void TOrvekForm::SyncRunCommands() {
    const TRunState state = GetRunState();
    const bool going = runInProgress_ && (state == rsRunning || state == rsStepping);
    if (runInProgress_ && state == rsRunning) runFrames_->start();
    interruptItem_->setEnabled(going);
    resumeItem_->setEnabled(runInProgress_ && state == rsInterrupted);
}

void TOrvekForm::TraceCheckClick(bool checked) {
    SetTrace(checked);
}
void TOrvekForm::StepModeCheckClick(bool checked) {
    SetStepMode(checked);
}

void TOrvekForm::AppendTraceLine(const std::string& line) {
    if (!runInProgress_) {
        // The pane's block limit drops the first line once it holds TraceLineLimit lines.
        traceMemo_->appendPlainText(QString::fromStdString(line));
        FollowTrace();
        return;
    }
    // Adding a line to the pane lays it out and repaints the pane: a run tracing hundreds of
    // thousands of lines a second hands them over once a frame, only the last ones counting.
    pendingTrace_.push_back(QString::fromStdString(line));
    if (pendingTrace_.size() > TraceLineLimit) pendingTrace_.pop_front();
    if (!traceFlush_->isActive()) traceFlush_->start();
}

void TOrvekForm::ShowRunFrame() {
    FlushTraceLines();
    // A run that stands (interrupted, stepping, ended) shows its clock exactly already, and
    // a waiting program must not wake 60 times a second: the timer goes until it runs again.
    if (GetRunState() != rsRunning) {
        runFrames_->stop();
        return;
    }
    CallbackSettings& settings = Callback();
    if (!settings.StatusPending || !Visible()) return;
    settings.StatusPending = false;
    settings.LastStatusShown = std::chrono::steady_clock::now();
    statusBar_->SetText(0, ClockPanelText());
}

void TOrvekForm::FlushTraceLines() {
    traceFlush_->stop();
    if (pendingTrace_.empty()) return;
    QStringList lines(pendingTrace_.begin(), pendingTrace_.end());
    pendingTrace_.clear();
    traceMemo_->appendPlainText(lines.join(QLatin1Char('\n')));
    FollowTrace();
}

void TOrvekForm::FollowTrace() {
    if (!followTrace_) return;
    QScrollBar* bar = traceMemo_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// ---- run commands

void TOrvekForm::GoStartSimulation() {
    // Start runs once per program start; a second trigger queued or nested inside the run
    // must not start the dispatcher again.
    if (started_ || closed_ || !KernelStarted()) return;
    started_ = true;
    interruptItem_->setEnabled(true);
    startItem_->setEnabled(false);
    SetServerAddress(HeaderServerAddress());
    if (startCollections_) startCollections_();
    runInProgress_ = true;
    runFrames_->start();
    StartSimulation();
    runFrames_->stop();
    FlushTraceLines();
    runInProgress_ = false;
    SyncRunCommands();
    if (closeRequested_)
        close();
    else if (closed_ && closeCollections_) // closed while interrupted or stepping
        closeCollections_();
}

void TOrvekForm::GoInterruptSimulation() {
    if (!KernelStarted() || GetRunState() < rsRunning) return;
    resumeItem_->setEnabled(true);
    interruptItem_->setEnabled(false);
    InterruptSimulation();
    // The run stands at the clock until it resumes, and no event comes to draw it: the
    // status bar, the trace pane and the animation show where it stands now, not where the
    // last display frame of the run left them.
    FlushTraceLines();
    statusBar_->SetText(0, ClockPanelText());
    CallbackSettings& settings = Callback();
    settings.StatusPending = false;
    if (AnimationShown() && RefreshAnimation(Trimmed(ClockText12(Now())) + " ")) {
        settings.LastAnimationTime = Now();
        settings.LastAnimationShown = std::chrono::steady_clock::now();
        settings.PendingAnimationTime = NoTime;
    }
}

void TOrvekForm::GoResumeSimulation() {
    interruptItem_->setEnabled(true);
    resumeItem_->setEnabled(false);
    // Only a run under way can be resumed; resuming one that has ended would leave the
    // kernel claiming a run that nothing carries out.
    if (!KernelStarted() || GetRunState() <= rsEnded) return;
    ResumeSimulation();
    if (GetRunState() == rsRunning) runFrames_->start();
}

void TOrvekForm::GoQuitSimulation() {
    if (KernelStarted()) SetStopTime(Now());
}

void TOrvekForm::ExecuteNextStep() {
    if (KernelStarted()) NextStep();
}

void TOrvekForm::CheckSpaceKey(const QString& keyText) {
    // Only a run that goes on can be interrupted: a space pressed (or repeated by a held
    // key) while it stands would interrupt it again right after Resume.
    if (keyText != QStringLiteral(" ") || !KernelStarted()) return;
    if (GetRunState() == rsRunning || GetRunState() == rsStepping) KeyInterrupt(' ');
}

void TOrvekForm::keyPressEvent(QKeyEvent* event) {
    // Keys typed into a control (the trace pane) reach here too when the control ignores
    // them; only a key pressed while the window itself has the focus counts.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus == this) CheckSpaceKey(event->text());
    QMainWindow::keyPressEvent(event);
}

void TOrvekForm::closeEvent(QCloseEvent* event) {
    if (CheckClosing())
        event->accept();
    else
        event->ignore();
}

bool TOrvekForm::CheckClosing() {
    if (closed_) return true;
    if (KernelStarted()) SetStopTime(Now());
    if (!closeRequested_ && runInProgress_ && GetRunState() == rsRunning) {
        // The run ends at the stop time just set; Start closes the window when it returns.
        closeRequested_ = true;
        StepModeOff();
        return false;
    }
    closed_ = true;
    // The other windows go with the main window (and save what they keep on closing).
    // Closing one may free others (the collections window frees the figure windows).
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this) windows.emplace_back(window);
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible()) window->close();
    // An interrupted or stepping run proceeds to the stop time and returns; the CSV files
    // are written once it has.
    if (runInProgress_ && GetRunState() != rsRunning)
        ResumeSimulation();
    else if (!runInProgress_ && closeCollections_)
        closeCollections_();
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}

// ---- status bar and header

int TOrvekForm::StatusPanelLeft(int panel) const {
    return statusBar_->PanelLeft(panel);
}

void TOrvekForm::CheckStatusBarMouseUp(Qt::MouseButton button, int x) {
    if (button != Qt::LeftButton) return;
    const int w0 = statusBar_->PanelWidth(0);
    const int w1 = statusBar_->PanelWidth(1);
    const int w2 = statusBar_->PanelWidth(2);
    if (x <= w0) return;
    if (x < w0 + w1) {
        if (showElements_) showElements_();
    } else if (x < w0 + w1 + w2) {
        if (showQueues_) showQueues_();
    }
}

void TOrvekForm::SetViewCommands(std::function<void()> showElements, std::function<void()> showQueues) {
    showElements_ = std::move(showElements);
    showQueues_ = std::move(showQueues);
}

void TOrvekForm::SetCountReader(std::function<bool(int&, int&)> reader) {
    countReader_ = std::move(reader);
}

void TOrvekForm::SetCollectionsCloser(std::function<void()> closeCollections) {
    closeCollections_ = std::move(closeCollections);
}

void TOrvekForm::SetCollectionsStarter(std::function<void()> startCollections) {
    startCollections_ = std::move(startCollections);
}

void TOrvekForm::RefreshStatusPanels() {
    int elements = 0;
    int queues = 0;
    if (!countReader_ || !countReader_(elements, queues)) return;
    statusBar_->SetText(1, QStringLiteral("Elements: ") + QString::number(elements));
    statusBar_->SetText(2, QStringLiteral("Queues: ") + QString::number(queues));
    statusBar_->SetText(0, ClockPanelText());
}

QString TOrvekForm::StatusText(int panel) const {
    return statusBar_->Text(panel);
}
void TOrvekForm::SetStatusText(int panel, const QString& text) {
    statusBar_->SetText(panel, text);
}

QString TOrvekForm::HeaderText(int section) const {
    return headerModel_->headerData(section, Qt::Horizontal).toString();
}

void TOrvekForm::SetHeaderText(int section, const QString& text) {
    headerModel_->setHeaderData(section, Qt::Horizontal, text);
}

std::string TOrvekForm::HeaderServerAddress() const {
    const std::string text = HeaderText(0).toStdString();
    const auto colon = text.find(':');
    return Trimmed(colon == std::string::npos ? text : text.substr(colon + 1));
}

// ---- the per-event callback's view

bool TOrvekForm::Visible() const {
    return isVisible();
}

void TOrvekForm::ShowTime(const std::string& text) {
    // The clock and the trace pane move together.
    FlushTraceLines();
    statusBar_->SetText(0, QString::fromStdString(text));
}

void TOrvekForm::ShowInterrupted(bool breakTimeCleared) {
    FlushTraceLines();
    resumeItem_->setEnabled(true);
    interruptItem_->setEnabled(false);
    if (breakTimeCleared) SetHeaderText(1, QStringLiteral("Break: "));
}

bool TOrvekForm::AnimationShown() const {
    return animationForm_ && animationForm_->isVisible();
}

bool TOrvekForm::RefreshAnimation(const std::string& clockText) {
    if (!animationForm_ || !animationForm_->RefreshFromRun(clockText)) return false;
    ++animationFrames_;
    return true;
}

void TOrvekForm::WaitForFrame(std::chrono::steady_clock::time_point until) {
    // Waits in the event loop, not in a spin: the user's keys and clicks (Interrupt, the
    // slider) are served while the run keeps its pace.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || closed_) return;
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::min(left, std::chrono::milliseconds(100)));
    while (wake.isActive() && !closed_ && GetRunState() == rsRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TOrvekForm::ShowAnimation(bool on) {
    animationOn_ = on;
    SetHeaderText(3, on ? QStringLiteral("Animation: On") : QStringLiteral("Animation: Off"));
    if (!on) {
        if (animationForm_) animationForm_->hide();
        return;
    }
    if (!animationForm_) {
        animationForm_ = new TOrvekAnimationForm(this);
        animationForm_->SetRunCommands([this] { GoInterruptSimulation(); }, [this] { GoResumeSimulation(); });
        animationForm_->SetPaceCommand([](int position) { Callback().Pacer.SetPosition(position); });
        animationForm_->show(); // first, so that its frame is known where it can be
        PlaceBesideAnimation();
    }
    animationForm_->show();
    animationForm_->raise();
    animationForm_->activateWindow();
}

void TOrvekForm::PlaceBesideAnimation() {
    // Widths and places are those of the windows with their frames, as far as the platform
    // has told them (a window not shown yet has none).
    auto frame = [](const QWidget& window) { return window.frameGeometry().size() - window.size(); };
    const QRect screenArea = screen()->geometry();
    move(screenArea.topLeft());
    resize(SideBySideWidth - frame(*this).width(), height());
    const int mainWidth = frameGeometry().width();
    animationForm_->move(screenArea.left() + mainWidth, screenArea.top());
    animationForm_->resize(QSize(screenArea.width() - mainWidth, screenArea.height()) -
                           frame(*animationForm_));
}

} // namespace orvek
