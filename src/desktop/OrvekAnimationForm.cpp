#include "desktop/OrvekAnimationForm.h"

#include <orvek/animation/AnimationScene.h>
#include <orvek/animation/GMP.h>
#include <orvek/library/AnimationPacing.h>
#include "animation/CameraControl.h"
#include "desktop/CameraForm.h"
#include "desktop/GMPView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <numbers>

namespace orvek {

namespace {
constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

CameraKey ToCameraKey(int key) {
    switch (key) {
    case Qt::Key_Left:
        return CameraKey::Left;
    case Qt::Key_Up:
        return CameraKey::Up;
    case Qt::Key_Right:
        return CameraKey::Right;
    default:
        return CameraKey::Down;
    }
}

QLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->adjustSize();
    return label;
}
} // namespace

TOrvekAnimationForm::TOrvekAnimationForm(QWidget* parent) : TOrvekAnimationForm(AnimationScene(), parent) {}

TOrvekAnimationForm::TOrvekAnimationForm(Scene& scene, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), scene_(scene) {
    setWindowTitle("Orvek Animation");
    resize(812, 574);
    setFocusPolicy(Qt::StrongFocus);
    CreateControls();
    GoCreateAnimationForm();
}

TOrvekAnimationForm::~TOrvekAnimationForm() {
    if (frameWait_) frameWait_->quit();
}

void TOrvekAnimationForm::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    layout->addWidget(panel);

    auto* bevel1 = new QFrame(panel);
    bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel1->setGeometry(52, 3, 178, 46);
    auto* bevel2 = new QFrame(panel);
    bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel2->setGeometry(236, 3, 46, 46);

    auto* speedLabel = BoldLabel("Speed", panel);
    speedLabel->move(8, 14);
    trackBar_ = new QSlider(Qt::Horizontal, panel);
    trackBar_->setGeometry(58, 9, 150, 25);
    trackBar_->setRange(0, 100);
    trackBar_->setValue(AnimationPacer::FirstPosition);
    trackBar_->setTickPosition(QSlider::TicksBelow);
    trackBar_->setTickInterval(10);
    auto* minMaxLabel = BoldLabel("Min                           Max", panel);
    minMaxLabel->move(58, 33);

    cameraButton_ = new QToolButton(panel);
    cameraButton_->setGeometry(243, 10, 32, 32);
    cameraButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cameraButton_->setToolTip("CameraPosition");
    cameraButton_->setAutoRaise(true);

    gmpArea_ = new GMPView(panel);
    gmpArea_->setGeometry(-1, 49, 803, 480);
    gmpArea_->setFocusPolicy(Qt::NoFocus);

    // The window sees every key before its controls do.
    for (QWidget* control : {static_cast<QWidget*>(trackBar_), static_cast<QWidget*>(cameraButton_),
                             static_cast<QWidget*>(gmpArea_)})
        control->installEventFilter(this);

    connect(trackBar_, &QSlider::valueChanged, this, &TOrvekAnimationForm::CheckPosition);
    connect(cameraButton_, &QToolButton::clicked, this, &TOrvekAnimationForm::OpenCameraForm);
}

void TOrvekAnimationForm::GoCreateAnimationForm() {
    TGMP& view = gmpArea_->Renderer();
    view.LightStrength = 0.75f;
    view.SetBackColor(0);
    view.SetEnableBackgroundBitmap(true);
    view.RenderMode = rmWireframe;
    gmpArea_->BeforeFlip = [this](QPainter& canvas) { GoShowData(canvas); };
    view.SetLight(Point3D{100.0f, 2.0f, 100.0f}, Point3D{});
    view.CameraPosition = Point3D{0.0f, 1.0f, 10.0f}; // its copy stays at the origin until the camera moves
    if (const std::optional<SceneView>& start = scene_.StartView) {
        // A model's scene knows where it is best seen from, and the light and sky to go with it.
        view.SetLight(start->LightFrom, Point3D{});
        view.SetBackColor(start->BackColor);
        SetCameraPosition(start->CameraPosition.X, start->CameraPosition.Y, start->CameraPosition.Z);
        SetCameraAngles(start->CameraAngles.X, start->CameraAngles.Y, start->CameraAngles.Z);
    }
    animationText_.clear();
    refreshAll_ = true;
    keyHeld_ = false;
}

void TOrvekAnimationForm::SetRunCommands(std::function<void()> interrupt, std::function<void()> resume) {
    interrupt_ = std::move(interrupt);
    resume_ = std::move(resume);
}

void TOrvekAnimationForm::SetPaceCommand(std::function<void(int position)> setPace) {
    setPace_ = std::move(setPace);
}

bool TOrvekAnimationForm::RefreshFromRun(const std::string& clockText) {
    // The focus stays where the user put it: taken here at every frame, it would keep the
    // space key that interrupts the run away from the main window.
    if (!isVisible()) return false;
    animationText_ = clockText;
    Refresh();
    return true;
}

void TOrvekAnimationForm::Refresh() {
    scene_.Refresh(gmpArea_->Renderer(), refreshAll_);
    refreshAll_ = false;
}

void TOrvekAnimationForm::GoShowData(QPainter& canvas) {
    QFont font("Arial");
    font.setPointSize(12);
    font.setBold(true);
    font.setItalic(true);
    canvas.setFont(font);
    canvas.setPen(Qt::white);
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.drawText(
        QRect(10, 10, 4000, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        QString::fromLocal8Bit(animationText_.c_str(), static_cast<qsizetype>(animationText_.size())));
    canvas.setBackgroundMode(Qt::OpaqueMode);
}

void TOrvekAnimationForm::CheckPosition(int position) {
    if (setPace_) setPace_(position);
}

void TOrvekAnimationForm::SetCameraPosition(float x, float y, float z) {
    TGMP& view = gmpArea_->Renderer();
    view.CameraPosition = Point3D{x, y, z};
    view.CameraPositionCopy = view.CameraPosition;
    refreshAll_ = true;
}

Point3D TOrvekAnimationForm::GetCameraPosition() const {
    return gmpArea_->Renderer().CameraPosition;
}

void TOrvekAnimationForm::SetCameraAngles(float a1, float a2, float a3) {
    TGMP& view = gmpArea_->Renderer();
    view.CameraAngles =
        Point3D{static_cast<float>(a1 / DegreesPerRadian), static_cast<float>(a2 / DegreesPerRadian),
                 static_cast<float>(a3 / DegreesPerRadian)};
    view.UpdateCameraAngles();
    refreshAll_ = true;
}

Point3D TOrvekAnimationForm::GetCameraAngles() const {
    const Point3D& a = gmpArea_->Renderer().CameraAngles;
    return Point3D{static_cast<float>(a.X * DegreesPerRadian), static_cast<float>(a.Y * DegreesPerRadian),
                    static_cast<float>(a.Z * DegreesPerRadian)};
}

void TOrvekAnimationForm::CheckCameraMovement(int key, Qt::KeyboardModifiers modifiers) {
    keyHeld_ = true;
    if (releasePending_) {
        releasePending_ = false; // the release was one of a repeat's pair
        if (frameWait_) frameWait_->quit();
    }
    if (!IsArrow(key)) return;
    movingKey_ = key;
    movingModifiers_ = modifiers;
    if (moving_) return; // the running movement takes the new key at its next frame
    trackBar_->setEnabled(false);
    RunCameraMovement();
}

void TOrvekAnimationForm::RunCameraMovement() {
    const QPointer<TOrvekAnimationForm> self(this);
    moving_ = true;
    while (keyHeld_) {
        Point3D position = GetCameraPosition();
        Point3D angles = GetCameraAngles();
        const CameraModifiers modifiers{movingModifiers_.testFlag(Qt::ShiftModifier),
                                         movingModifiers_.testFlag(Qt::ControlModifier),
                                         movingModifiers_.testFlag(Qt::AltModifier)};
        if (StepCamera(ToCameraKey(movingKey_), modifiers, position, angles))
            SetCameraAngles(angles.X, angles.Y, angles.Z);
        else
            SetCameraPosition(position.X, position.Y, position.Z);
        Refresh();
        QCoreApplication::processEvents();
        if (!self) return;
        // One step per frame, and frames at the pace of a screen: without the wait the
        // camera would race at whatever rate the renderer reaches and burn a whole processor.
        if (keyHeld_ && !releasePending_) Wait(CameraFrameMilliseconds);
        if (!self) return;
        if (releasePending_) {
            // The camera stands still until it is clear whether the key is up or repeating.
            Wait(RepeatPairMilliseconds);
            if (!self) return;
            if (releasePending_) CheckCameraMovementEnd();
        }
    }
    moving_ = false;
}

void TOrvekAnimationForm::Wait(int milliseconds) {
    const QPointer<TOrvekAnimationForm> self(this);
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    frameWait_ = &wait;
    wait.exec();
    if (self) frameWait_ = nullptr;
}

void TOrvekAnimationForm::CheckCameraMovementEnd() {
    releasePending_ = false;
    if (!keyHeld_) return;
    keyHeld_ = false;
    trackBar_->setEnabled(true);
    if (frameWait_) frameWait_->quit();
}

void TOrvekAnimationForm::OpenCameraForm() {
    if (interrupt_) interrupt_();
    lastCameraForm_ = new TCameraForm([this] { ResumeFromCamera(); }, this);
    lastCameraForm_->show();
    lastCameraForm_->raise();
    lastCameraForm_->activateWindow();
}

void TOrvekAnimationForm::ResumeFromCamera() {
    if (resume_) resume_();
}

bool TOrvekAnimationForm::KeyDown(QKeyEvent* event) {
    CheckCameraMovement(event->key(), event->modifiers());
    return IsArrow(event->key());
}

void TOrvekAnimationForm::KeyUp(QKeyEvent* event) {
    // A held key repeats as pairs of release and press. The pairs flagged as repeats are
    // passed over; but under X the flag is set only when the press is already queued behind
    // its release, which with a window manager it often is not (the press follows a few
    // milliseconds later). So while the camera moves, a release only ends the movement when
    // no press follows it within RepeatPairMilliseconds; otherwise the camera would stop and
    // start again, and the slider flicker, at every repeat.
    if (event->isAutoRepeat()) return;
    if (moving_ && keyHeld_) {
        releasePending_ = true;
        if (frameWait_) frameWait_->quit();
        return;
    }
    CheckCameraMovementEnd();
}

bool TOrvekAnimationForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) return KeyDown(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyRelease) KeyUp(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

void TOrvekAnimationForm::keyPressEvent(QKeyEvent* event) {
    if (!KeyDown(event)) QWidget::keyPressEvent(event);
}

void TOrvekAnimationForm::keyReleaseEvent(QKeyEvent* event) {
    KeyUp(event);
    QWidget::keyReleaseEvent(event);
}

void TOrvekAnimationForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Refresh();
}

void TOrvekAnimationForm::hideEvent(QHideEvent* event) {
    CheckCameraMovementEnd(); // a hidden window gets no key release
    QWidget::hideEvent(event);
}

void TOrvekAnimationForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) CheckCameraMovementEnd();
    QWidget::changeEvent(event);
}

void TOrvekAnimationForm::closeEvent(QCloseEvent* event) {
    // No close button: the window lives until the program ends.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

} // namespace orvek
