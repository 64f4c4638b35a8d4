#pragma once
// The animation window: the 3D view of the scene with the simulation time written over it,
// the speed slider that sets the pace of a run while it is watched, the arrow keys that
// move and turn the camera, and the button that opens the camera-position window.
//
// The main window owns it (create it at the first switch to "Animation: On", then only show
// and hide it), routes the per-event refresh to RefreshFromRun and gives it its Interrupt
// and Resume commands with SetRunCommands and what the slider sets with SetPaceCommand:
// the window knows nothing of the per-event callback whose pace it changes.

#include <orvek/animation/Polygon.h>

#include <QWidget>

#include <functional>
#include <string>

class QEventLoop;
class QPainter;
class QSlider;
class QToolButton;

namespace orvek {

class Scene;
class TCameraForm;
class GMPView;

class TOrvekAnimationForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int CameraFrameMilliseconds = 16; // frames of a held camera key
    // How long after a key release of a moving camera a press may come and make the two a
    // repeat of the held key (an X server's repeat pairs arrive a few milliseconds apart).
    static constexpr int RepeatPairMilliseconds = 30;

    explicit TOrvekAnimationForm(Scene& scene, QWidget* parent = nullptr);
    explicit TOrvekAnimationForm(QWidget* parent = nullptr); // the program's scene
    ~TOrvekAnimationForm() override;

    // The per-event refresh: when the window is visible, shows `clockText` and draws a frame,
    // leaving the keyboard focus where it is; false when it is hidden.
    bool RefreshFromRun(const std::string& clockText);
    void SetRunCommands(std::function<void()> interrupt, std::function<void()> resume);
    // Takes the slider's position (0 ... 100, the pace of the run) whenever the user moves it.
    void SetPaceCommand(std::function<void(int position)> setPace);

    void Refresh(); // one frame of the scene
    void GoShowData(QPainter& canvas);
    void CheckPosition(int position);
    void CheckCameraMovement(int key, Qt::KeyboardModifiers modifiers);
    void CheckCameraMovementEnd();
    void OpenCameraForm();
    void ResumeFromCamera();

    void SetCameraPosition(float x, float y, float z);
    Point3D GetCameraPosition() const;
    void SetCameraAngles(float a1, float a2, float a3); // degrees
    Point3D GetCameraAngles() const;                   // degrees

    void SetAnimationText(const std::string& text) { animationText_ = text; }
    const std::string& AnimationText() const { return animationText_; }

    GMPView* GMPArea() const { return gmpArea_; }
    QSlider* TrackBar() const { return trackBar_; }
    QToolButton* CameraButton() const { return cameraButton_; }
    TCameraForm* LastCameraForm() const { return lastCameraForm_; }
    bool KeyHeld() const { return keyHeld_; }
    bool RefreshAll() const { return refreshAll_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void GoCreateAnimationForm();
    void CreateControls();
    bool KeyDown(QKeyEvent* event); // true when the key moves the camera
    void KeyUp(QKeyEvent* event);
    void RunCameraMovement();
    void Wait(int milliseconds); // lets the user interface work meanwhile

    Scene& scene_;
    GMPView* gmpArea_ = nullptr;
    QSlider* trackBar_ = nullptr;
    QToolButton* cameraButton_ = nullptr;
    TCameraForm* lastCameraForm_ = nullptr;
    std::function<void()> interrupt_;
    std::function<void()> resume_;
    std::function<void(int)> setPace_;
    std::string animationText_;
    bool refreshAll_ = true;
    bool keyHeld_ = false;
    bool moving_ = false;         // the movement loop runs
    bool releasePending_ = false; // a release that may be half of a repeat
    int movingKey_ = 0;
    Qt::KeyboardModifiers movingModifiers_;
    QEventLoop* frameWait_ = nullptr; // the wait between two camera frames or for a repeat
};

} // namespace orvek
