#pragma once
// The application's main window: the run commands, the trace and step controls, the
// trace pane, the header of run settings and the status bar. Every command maps onto
// kernel operations; the simulation itself runs inside the Start command, and all other
// commands run nested in the dispatcher's message processing between two events.

#include <orvek/library/EventCallback.h>

#include <QMainWindow>

#include <deque>
#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QFrame;
class QHeaderView;
class QPlainTextEdit;
class QStandardItemModel;
class QTimer;
class QToolButton;

namespace orvek {

class SettingsPanel;
class TOrvekAnimationForm;
class StatusPanels;

class TOrvekForm : public QMainWindow, public RunWindow {
    Q_OBJECT

public:
    static constexpr int TraceLineLimit = 500;
    static constexpr int HeaderSectionCount = 5;

    TOrvekForm();
    ~TOrvekForm() override;

    // Operations used by the library and by other windows.
    void SetTrace(bool on);
    void SetStepMode(bool on);
    void ArrangeTracePanel();
    std::string HeaderServerAddress() const;
    // Keeps the last TraceLineLimit lines. During a run the lines reach the pane in batches,
    // at most once per display frame and whenever the run stops or waits.
    void AppendTraceLine(const std::string& line);
    void FlushTraceLines();

    // Commands (menu, step button, keys, status bar).
    void GoStartSimulation();
    void GoInterruptSimulation();
    void GoResumeSimulation();
    void GoQuitSimulation();
    void ExecuteNextStep();
    void CheckSpaceKey(const QString& keyText);
    void CheckStatusBarMouseUp(Qt::MouseButton button, int x);
    int StatusPanelLeft(int panel) const; // where a status-bar panel begins

    // What the status-bar panels 1 and 2 open; what fills them (false: no registry yet).
    void SetViewCommands(std::function<void()> showElements, std::function<void()> showQueues);
    void SetCountReader(std::function<bool(int& elements, int& queues)> reader);
    // Closes the collections window for good (its CSV files are written): called once the
    // window has closed and no run is in progress any more.
    void SetCollectionsCloser(std::function<void()> closeCollections);
    // Readies the collections for the run that Start begins (their CSV files are streamed).
    void SetCollectionsStarter(std::function<void()> startCollections);
    void RefreshStatusPanels(); // panels 1, 2 and 0, when the registries exist

    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);
    QString HeaderText(int section) const;
    void SetHeaderText(int section, const QString& text);

    bool TraceOn() const;
    bool StepOn() const { return stepOn_; }
    bool CloseRequested() const { return closeRequested_; }
    bool RunInProgress() const { return runInProgress_; }
    bool Closed() const { return closed_; } // a close was accepted: the program is ending

    // The per-event callback's view of the window.
    bool Visible() const override;
    void ShowTime(const std::string& text) override;
    void ShowInterrupted(bool breakTimeCleared) override;
    bool AnimationShown() const override;
    int AnimationFramesShown() const { return animationFrames_; } // during this program's run
    bool RefreshAnimation(const std::string& clockText) override;
    void WaitForFrame(std::chrono::steady_clock::time_point until) override;

    // Sets the animation switch and applies it: header section 3, and the animation window
    // shown and brought to the front, or hidden. The first showing makes the window and
    // places the two side by side: this one at the screen's top left, 120 pixels wide, the
    // animation window filling the rest of the screen. Later switches only show and hide.
    void ShowAnimation(bool on);
    bool AnimationOn() const { return animationOn_; }
    TOrvekAnimationForm* AnimationForm() const { return animationForm_; }
    static constexpr int SideBySideWidth = 120; // this window's width beside the animation

    // The settings panel, opened by a click on any header section.
    SettingsPanel& Settings() const { return *settingsPanel_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GoCreateOrvekForm();
    void CreateMenu();
    void CreateHeader();
    void CreateTracePanel();
    void CreateStatusBar();
    bool CheckClosing(); // true: the close is accepted
    void SyncRunCommands(); // Interrupt while the run goes on, Resume while it is interrupted
    void CheckFormResize();
    void GoResizeTraceMemo();
    void FollowTrace(); // to the newest line, unless the user scrolled away
    void TraceCheckClick(bool checked);
    void StepModeCheckClick(bool checked);
    void DragSplitter(int panelWidth);
    void PlaceBesideAnimation(); // the first showing of the animation window

    QWidget* client_ = nullptr;
    QAction* startItem_ = nullptr;
    QAction* interruptItem_ = nullptr;
    QAction* resumeItem_ = nullptr;
    QAction* quitItem_ = nullptr;
    QHeaderView* header_ = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    QFrame* tracePanel_ = nullptr;
    QFrame* stepBevel_ = nullptr;
    QCheckBox* traceCheckBox_ = nullptr;
    QCheckBox* stepModeCheckBox_ = nullptr;
    QToolButton* stepButton_ = nullptr;
    QPlainTextEdit* traceMemo_ = nullptr;
    QWidget* splitter_ = nullptr;
    StatusPanels* statusBar_ = nullptr;
    TOrvekAnimationForm* animationForm_ = nullptr; // a window of its own, deleted with this one
    SettingsPanel* settingsPanel_ = nullptr;

    std::deque<QString> pendingTrace_; // lines not yet in the pane, at most TraceLineLimit
    bool followTrace_ = true;          // the pane shows the newest line: the user has not scrolled away
    QTimer* traceFlush_ = nullptr;
    // During a run: shows a status-bar time that waited for a frame while no event came
    // (the run paused in a round of message processing).
    QTimer* runFrames_ = nullptr;
    void ShowRunFrame();

    int animationFrames_ = 0;
    bool animationOn_ = false;
    bool stepOn_ = false;
    bool closeRequested_ = false;
    bool started_ = false;       // Start was chosen; a run starts once per program start
    bool runInProgress_ = false; // inside the Start command
    bool closed_ = false;
    std::function<void()> showElements_;
    std::function<void()> showQueues_;
    std::function<bool(int&, int&)> countReader_;
    std::function<void()> closeCollections_;
    std::function<void()> startCollections_;
};

} // namespace orvek
