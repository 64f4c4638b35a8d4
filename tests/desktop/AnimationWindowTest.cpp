// The animation window driven like a user: the speed slider, the camera keys with Shift,
// Ctrl and Alt, the per-event refresh with the clock text, the view widget's size rule and
// background picture, and a screenshot of the window with the test scene.
#include <orvek/animation/AnimationScene.h>
#include <orvek/animation/GMP.h>
#include "animation/DemoScene.h"
#include "desktop/GMPView.h"
#include "desktop/OrvekAnimationForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace orvek::testing {
namespace {

// The demo scene's cube as a part of `object`, orange, drawn in `mode`.
void AddDemoCube(MovingObject& object, TRenderMode mode) {
    // Orange is the part's own colour, while the quads bring the demo model's colour with them, so
    // both are handed over here. The vertices go in the model's order 0 to 3.
    DemoScene demo;
    ScenePart& cube = object.AddPart(RGBColour(230, 140, 30), mode);
    for (int i = 0; i < demo.Cube.Count(); ++i) {
        const auto& v = demo.Cube.Model(i).Vertices;
        cube.Set.AddQuad(v[0], v[1], v[2], v[3], demo.Cube.Model(i).Colour);
    }
}

class AnimationWindowTest : public ::testing::Test {
protected:
    // The form is built on a scene that is still empty. Tests add objects to `scene` afterwards
    // and expect to see them drawn, so the form has to work on this very object.
    void SetUp() override {
        form = std::make_unique<TOrvekAnimationForm>(scene);
        form->SetPaceCommand([this](int position) { positions.push_back(position); });
    }
    // Keys sent to the window handle reach the focused widget when the window is active, so tests
    // that press keys call this first. A failed ASSERT in here leaves this helper but not the
    // calling test.
    void ShowActive() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Presses `key` and releases it after `frames` camera frames; returns when the movement ends.
    void HoldKey(Qt::Key key, Qt::KeyboardModifiers modifiers, int frames) {
        // Counts frames while the key press below is still being handled, so the handler can refer
        // to this local.
        int seen = 0;
        // The press does not return while the camera moves, so the release has to come from inside
        // the frame signal. Nothing placed after keyPress could end the movement.
        const auto connection = QObject::connect(form->GMPArea(), &GMPView::Flipped, [&] {
            ++seen;
            sliderEnabledWhileMoving = form->TrackBar()->isEnabled();
            // The test is for equality, so the release is posted once, even if further frames
            // follow. It is posted rather than sent, so it waits in the queue until the movement
            // next handles events, after this frame is finished.
            if (seen == frames)
                QCoreApplication::postEvent(form->TrackBar(),
                                            new QKeyEvent(QEvent::KeyRelease, key, modifiers));
        });
        // For an arrow key this call lasts as long as the movement; the frames are drawn and
        // counted inside it.
        QTest::keyPress(form->windowHandle(), key, modifiers);
        // The handler refers to `seen`, which ends with this function, so it must be disconnected
        // before the return.
        QObject::disconnect(connection);
        framesSeen = seen;
    }
    // White pixels (the clock text) in the frame's top left corner.
    int WhiteInCorner() const {
        // Counts pure white in a block 110 pixels wide and 25 high, 2750 pixels in all. Softened
        // glyph edges that are not fully white do not count, so the result is a lower bound for
        // the text's area.
        const QImage& screen = form->GMPArea()->Screen();
        int white = 0;
        for (int y = 10; y < 35; ++y)
            for (int x = 10; x < 120; ++x)
                white += screen.pixel(x, y) == qRgb(255, 255, 255);
        return white;
    }

    // Declared before the form and so destroyed after it, because the form works on this scene
    // until its own end.
    Scene scene;
    std::unique_ptr<TOrvekAnimationForm> form;
    std::vector<int> positions; // what the slider set, in order
    // Overwritten at each frame, so it keeps the state of the last one. It starts as true so that
    // a movement without a single frame fails the test that expects false.
    bool sliderEnabledWhileMoving = true;
    int framesSeen = 0;
};

TEST_F(AnimationWindowTest, StartsAsTheWindowDefinitionSays) {
    EXPECT_EQ(form->windowTitle(), "Orvek Animation");
    EXPECT_EQ(form->size(), QSize(812, 574));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(form->TrackBar()->value(), 10);
    EXPECT_EQ(form->GMPArea()->geometry(), QRect(-1, 49, 803, 480));
    // A new form still owes a full redraw. Showing it draws that first frame and clears the mark,
    // which is why the same question is answered with false after show().
    EXPECT_TRUE(form->RefreshAll());
    form->show(); // a hidden widget is resized when it is first shown; the first showing draws a frame
    EXPECT_FALSE(form->RefreshAll());
    const TGMP& view = form->GMPArea()->Renderer();
    EXPECT_EQ(view.Width(), 803);
    EXPECT_EQ(view.Height(), 480);
    EXPECT_EQ(view.RenderMode, rmWireframe);
    EXPECT_TRUE(view.EnableBackgroundBitmap());
    EXPECT_EQ(view.BackColor(), 0u);
    EXPECT_FLOAT_EQ(view.CameraPosition.Z, 10.0f);
    EXPECT_FLOAT_EQ(view.CameraPosition.Y, 1.0f);
    EXPECT_FLOAT_EQ(view.CameraPositionCopy.Z, 0.0f); // until the camera is first moved
    // The light direction is scaled to length one. Its components have the sizes 100, 2 and 100,
    // so the length is the root of 20004, about 141.44, and Y becomes 2 / 141.44, about 0.0141.
    EXPECT_FLOAT_EQ(view.LightDirection().Y,
                    static_cast<float>(2.0 / std::sqrt(100.0 * 100 + 4 + 100.0 * 100)));
    EXPECT_EQ(form->CameraButton()->toolTip(), "CameraPosition");
    EXPECT_TRUE(form->AnimationText().empty());
}

TEST_F(AnimationWindowTest, SliderHandsOnItsPositionWhenMoved) {
    EXPECT_TRUE(positions.empty()); // it shows the pace the run starts with
    // A slider reports a value when it differs from the present one. The slider starts at 10, so
    // the list begins with 11 and comes back to 10 at the end; with 10 first, `positions` would
    // stay empty and the comparison would fail.
    for (const int position : {11, 0, 55, 100, 10}) {
        positions.clear();
        form->TrackBar()->setValue(position);
        EXPECT_EQ(positions, std::vector<int>{position});
    }
    // The loop left one entry behind and the slider at 10, so the list is emptied before End takes
    // the slider to its maximum of 100.
    positions.clear();
    form->TrackBar()->setFocus();
    QTest::keyClick(form->TrackBar(), Qt::Key_End); // moved by the keyboard
    EXPECT_EQ(positions, std::vector<int>{100});
}

// One key press with the camera position and angles expected after `frames` frames. The expected
// values are absolute, so they include the starting point given below.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int frames;
    Point3D position; // from (0, 1, 10)
    Point3D angles;   // degrees, from 0
    // GoogleTest finds this by argument lookup and prints the name in failure messages instead of
    // the raw bytes of the struct.
    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class CameraKeyWindowTest : public AnimationWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(CameraKeyWindowTest, ArrowKeysMoveTheCameraOneStepPerFrameUntilReleased) {
    const KeyCase& c = GetParam();
    ShowActive();
    form->TrackBar()->setFocus(); // the window sees the keys before its slider does
    HoldKey(c.key, c.modifiers, c.frames);
    // An extra frame after the release, or a movement that stopped early, shows up here before the
    // positions are compared.
    EXPECT_EQ(framesSeen, c.frames);
    EXPECT_FALSE(sliderEnabledWhileMoving);
    EXPECT_TRUE(form->TrackBar()->isEnabled());
    EXPECT_FALSE(form->KeyHeld());
    // The slider has the focus and would itself move on an arrow key. The unchanged 10 shows that
    // the window kept the key for the camera.
    EXPECT_EQ(form->TrackBar()->value(), 10);
    const Point3D position = form->GetCameraPosition();
    EXPECT_NEAR(position.X, c.position.X, 1e-5);
    EXPECT_NEAR(position.Y, c.position.Y, 1e-5);
    EXPECT_NEAR(position.Z, c.position.Z, 1e-5);
    const Point3D angles = form->GetCameraAngles();
    // Angles are set and read in degrees but held in radians, so they pass through a conversion
    // and get a wider tolerance than the positions.
    EXPECT_NEAR(angles.X, c.angles.X, 1e-4);
    EXPECT_NEAR(angles.Y, c.angles.Y, 1e-4);
    // No key in the table turns the camera about Z, so this is compared exactly with zero and not
    // with the case.
    EXPECT_EQ(angles.Z, 0.0f);
}

// A frame moves the camera by 0.2, or turns it by 0.2 degrees with Alt, and Shift makes that ten
// times as much. Three frames of Shift+Left give 3 * -2.0 = -6.0; two frames of Up take Z from 10
// to 9.6. Ctrl turns Up and Down into height, also together with Alt, and leaves Right without
// effect, although the frames still run.
INSTANTIATE_TEST_SUITE_P(
    Keys, CameraKeyWindowTest,
    ::testing::Values(
        KeyCase{"ShiftLeft", Qt::Key_Left, Qt::ShiftModifier, 1, {-2.0f, 1, 10}, {}},
        KeyCase{"ShiftLeftThreeFrames", Qt::Key_Left, Qt::ShiftModifier, 3, {-6.0f, 1, 10}, {}},
        KeyCase{"UpGoesForward", Qt::Key_Up, Qt::NoModifier, 2, {0, 1, 9.6f}, {}},
        KeyCase{"CtrlDown", Qt::Key_Down, Qt::ControlModifier, 1, {0, 0.8f, 10}, {}},
        KeyCase{"CtrlRightDoesNothing", Qt::Key_Right, Qt::ControlModifier, 2, {0, 1, 10}, {}},
        KeyCase{"AltUpTurns", Qt::Key_Up, Qt::AltModifier, 1, {0, 1, 10}, {-0.2f, 0, 0}},
        KeyCase{"AltLeftTwoFrames", Qt::Key_Left, Qt::AltModifier, 2, {0, 1, 10}, {0, 0.4f, 0}},
        KeyCase{"ShiftAltRight",
                Qt::Key_Right,
                Qt::ShiftModifier | Qt::AltModifier,
                1,
                {0, 1, 10},
                {0, -2.0f, 0}},
        KeyCase{"CtrlAltUpRises", Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, 1, {0, 1.2f, 10}, {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// A held key repeats as pairs of release and press with one timestamp. Qt flags them as
// repeats when it sees both at once; under X with a window manager the press often comes a
// few milliseconds after the release, and then neither is flagged.
struct RepeatCase {
    const char* name;
    bool flagged;   // the pair comes with isAutoRepeat set
    int pressAfter; // milliseconds between the release and the press of a pair
    friend void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.name; }
};

class KeyRepeatWindowTest : public AnimationWindowTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(KeyRepeatWindowTest, RepeatsOfAHeldArrowKeyNeitherStopTheCameraNorToggleTheSlider) {
    const RepeatCase& c = GetParam();
    ShowActive();
    std::vector<bool> sliderStates; // at every change of the slider's enabled state
    // Notes the slider's state at each change of its enabled flag. Reading the flag once per frame
    // could miss a quick off and on between two frames.
    struct EnabledWatch : QObject {
        std::vector<bool>* states;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::EnabledChange)
                states->push_back(static_cast<QWidget*>(watched)->isEnabled());
            // False lets the slider handle the event itself, so watching does not alter what is
            // watched.
            return false;
        }
    } watch;
    watch.states = &sliderStates;
    form->TrackBar()->installEventFilter(&watch);

    // Twelve frames against five repeats leave seven frames without any. If a repeat had been
    // taken for the real release, the count would end short of twelve.
    constexpr int repeats = 5, frames = 12;
    int seen = 0;
    quint64 time = 1000;
    // Posts to the form with a chosen timestamp, since the pairing of release and press is judged
    // by equal times. The event is made with new because postEvent takes ownership of it.
    const auto send = [this](QEvent::Type type, quint64 at, bool repeat) {
        auto* event = new QKeyEvent(type, Qt::Key_Left, Qt::NoModifier, QString(), repeat);
        event->setTimestamp(at);
        QCoreApplication::postEvent(form.get(), event);
    };
    const auto connection = QObject::connect(form->GMPArea(), &GMPView::Flipped, [&] {
        ++seen;
        if (seen <= repeats) { // a repeat pair after each of the first frames
            // The five pairs carry the times 1040, 1080, 1120, 1160 and 1200. Release and press of
            // a pair share one time, whatever the real delay between them.
            time += 40;
            send(QEvent::KeyRelease, time, c.flagged);
            // `at` is a copy, because `time` may already have moved on to the next pair when the
            // timer fires. Even with a delay of 0 the press is posted from the event loop, after
            // the release. With the form as context, the timer's call is dropped once the form is
            // gone.
            QTimer::singleShot(c.pressAfter, form.get(), [send, at = time, flagged = c.flagged] {
                send(QEvent::KeyPress, at, flagged);
            });
        }
        // This release has the time 1205 and no press with the same time follows, which tells it
        // from the unflagged repeats before it.
        if (seen == frames) send(QEvent::KeyRelease, time + 5, false); // the key goes up
    });
    // Sent directly and not posted, so an event on the stack is enough: it outlives the call,
    // which lasts for the whole movement.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    press.setTimestamp(time);
    QApplication::sendEvent(form.get(), &press); // returns when the movement ends
    // The handler refers to the locals `seen` and `time`, so it has to go before they do.
    QObject::disconnect(connection);
    form->TrackBar()->removeEventFilter(&watch);

    EXPECT_EQ(seen, frames);
    // Twelve frames of 0.2 to the left end at X = -2.4.
    EXPECT_NEAR(form->GetCameraPosition().X, -0.2f * frames, 1e-4); // one step per frame, none lost
    // One change to disabled at the start and one to enabled at the end. A release wrongly acted
    // upon would add further pairs to the list.
    EXPECT_EQ(sliderStates, (std::vector<bool>{false, true})) << "the slider toggled in between";
    EXPECT_FALSE(form->KeyHeld());
    EXPECT_TRUE(form->TrackBar()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Repeats, KeyRepeatWindowTest,
                         ::testing::Values(RepeatCase{"FlaggedAsRepeats", true, 0},
                                           RepeatCase{"UnflaggedPressAtOnce", false, 0},
                                           RepeatCase{"UnflaggedPressFourMillisecondsLater", false, 4}),
                         [](const ::testing::TestParamInfo<RepeatCase>& info) { return info.param.name; });

// Refresh() settles the pending full redraw, so a true RefreshAll() afterwards can be put down to
// the setter called just before. That is why it is called again between the position and the
// angles.
TEST_F(AnimationWindowTest, MovingTheCameraMovesItsCopyAndRedrawsEverything) {
    ShowActive();
    form->Refresh();
    EXPECT_FALSE(form->RefreshAll());
    form->SetCameraPosition(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(form->RefreshAll());
    EXPECT_FLOAT_EQ(form->GMPArea()->Renderer().CameraPositionCopy.Y, 2.0f);
    form->Refresh();
    form->SetCameraAngles(90.0f, 0.0f, -45.0f);
    EXPECT_TRUE(form->RefreshAll());
    // The form takes degrees and the renderer holds radians: 90 becomes half of pi.
    EXPECT_FLOAT_EQ(form->GMPArea()->Renderer().CameraAngles.X, static_cast<float>(std::numbers::pi / 2));
    EXPECT_NEAR(form->GetCameraAngles().Z, -45.0f, 1e-4);
}

// Page Up starts no movement, so keyPress returns at once and the held state can be looked at
// before the release. The slider stays enabled and takes the key itself, one page step from 10 to
// 20.
TEST_F(AnimationWindowTest, OtherKeysAreHeldWithoutMovingAndPassToTheControls) {
    ShowActive();
    form->TrackBar()->setFocus();
    QTest::keyPress(form->windowHandle(), Qt::Key_PageUp);
    EXPECT_TRUE(form->KeyHeld());
    EXPECT_TRUE(form->TrackBar()->isEnabled());
    EXPECT_EQ(form->TrackBar()->value(), 20);
    QTest::keyRelease(form->windowHandle(), Qt::Key_PageUp);
    EXPECT_FALSE(form->KeyHeld());
    EXPECT_FLOAT_EQ(form->GetCameraPosition().X, 0.0f);
}

// No key release is ever sent here, so hiding the form in the second frame is what must end the
// movement and let keyPress return. Two frames to the right give 2 * 0.2 = 0.4.
TEST_F(AnimationWindowTest, LosingTheWindowEndsAHeldMovement) {
    ShowActive();
    int frames = 0;
    QObject::connect(form->GMPArea(), &GMPView::Flipped, [&] {
        if (++frames == 2) form->hide();
    });
    QTest::keyPress(form->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(form->KeyHeld());
    EXPECT_NEAR(form->GetCameraPosition().X, 0.4f, 1e-5);
}

// While the form is hidden the refresh returns false and does not even store the text. The zero
// count after showing proves that the white pixels found later come from the clock; the bound of
// 20 is low so that it holds for different fonts.
TEST_F(AnimationWindowTest, RunRefreshWritesTheClockOnlyWhenVisible) {
    EXPECT_FALSE(form->RefreshFromRun("12.50 "));
    EXPECT_TRUE(form->AnimationText().empty());
    ShowActive();
    EXPECT_EQ(WhiteInCorner(), 0);
    EXPECT_TRUE(form->RefreshFromRun("12.50 "));
    EXPECT_EQ(form->AnimationText(), "12.50 ");
    EXPECT_GT(WhiteInCorner(), 20);
}

TEST_F(AnimationWindowTest, SceneEntriesAreDrawnUnderTheClock) {
    MovingObject& object = scene.AddMoving();
    AddDemoCube(object, rmSolid);
    // Height 1 is the camera's own height, so the cube lies on the line of sight through the
    // middle of the view.
    object.MoveTo(Point3D{0.0f, 1.0f, 0.0f});
    ShowActive();
    // Pixel (401, 240) is the middle of the 803 by 480 view. In steps of 0 to 31, the orange 230,
    // 140, 30 is held as 28, 17, 4 and widened again to 231, 140, 33. The corner pixel lies
    // outside both the cube and the clock, so it shows the black background.
    const QImage& screen = form->GMPArea()->Screen();
    // The cube straight ahead of the camera at (0, 1, 10), in its colour reduced to 5 bits.
    EXPECT_EQ(screen.pixel(401, 240), qRgb(231, 140, 33));
    EXPECT_EQ(screen.pixel(5, 5), qRgb(0, 0, 0));
}

// The start view is set before the form is made, because the constructor is what applies it;
// nothing is shown or refreshed here.
TEST(AnimationWindow, StartsFromTheViewItsSceneAsksFor) {
    Scene scene;
    scene.StartView =
        SceneView{Point3D{5, 80, 120}, Point3D{-30, 10, 0}, Point3D{0, 100, 0}, RGBColour(0, 0, 255)};
    TOrvekAnimationForm form(scene);
    const Point3D position = form.GetCameraPosition(), angles = form.GetCameraAngles();
    EXPECT_EQ(position.Y, 80.0f);
    EXPECT_EQ(position.Z, 120.0f);
    EXPECT_NEAR(angles.X, -30.0f, 1e-4);
    EXPECT_NEAR(angles.Y, 10.0f, 1e-4);
    const TGMP& view = form.GMPArea()->Renderer();
    EXPECT_EQ(view.CameraPositionCopy.Z, 120.0f); // the visibility test sees from there too
    EXPECT_EQ(view.BackColor(), RGBColour(0, 0, 255));
    // The light (0, 100, 0) points along Y alone, so scaling it to length one leaves exactly 1.
    EXPECT_NEAR(view.LightDirection().Y, 1.0f, 1e-6);
}

// The limit must reach all three: the widget, the renderer's frame and the image shown. If one
// kept the 900 asked for, their rows would no longer match. The width of 500 passes unchanged.
TEST(GMPView, HeightIsHeldTo768) {
    GMPView view;
    view.show();
    view.resize(500, 900);
    EXPECT_EQ(view.height(), 768);
    EXPECT_EQ(view.Renderer().Height(), 768);
    EXPECT_EQ(view.Screen().size(), QSize(500, 768));
}

TEST(GMPView, BlackPartsOfTheBackgroundPictureLetTheBackColourThrough) {
    GMPView view;
    // Two pixels stretched over a view 40 wide give 20 columns each, so the border between red and
    // black falls between columns 19 and 20, which the last checks probe from both sides.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(248, 0, 0)); // left half red
    picture.setPixel(1, 0, qRgb(0, 0, 0));   // right half black
    view.SetBackgroundBitmap(picture);
    TGMP& gmp = view.Renderer();
    gmp.SetBackColor(RGBColour(0, 0, 255));
    view.show();
    view.resize(40, 20); // repaints: the picture goes to the background buffer, the plain colour is shown
    EXPECT_EQ(view.Screen().pixel(5, 5), qRgb(0, 0, 255));
    // The picture has been in the background buffer since the repaint, so switching it on is
    // enough for the next frame to use it.
    gmp.SetEnableBackgroundBitmap(true);
    gmp.BeginFrame();
    gmp.Flip();
    EXPECT_EQ(view.Screen().pixel(5, 5), qRgb(255, 0, 0)); // 248 keeps 31 of 31 in five bits
    EXPECT_EQ(view.Screen().pixel(19, 0), qRgb(255, 0, 0));
    EXPECT_EQ(view.Screen().pixel(20, 0), qRgb(0, 0, 255));
    EXPECT_EQ(view.Screen().pixel(35, 15), qRgb(0, 0, 255));
}

TEST(GMPView, APictureSetOnceTheViewHasItsSizeIsInTheNextFrame) {
    GMPView view;
    view.Renderer().SetBackColor(RGBColour(0, 0, 255));
    view.Renderer().SetEnableBackgroundBitmap(true);
    view.show();
    view.resize(40, 20);
    // The helper below depends on repaint() really painting, which needs a window that is on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The repaint comes first, since painting is what brings a newly set picture into the
    // background buffer. BeginFrame then starts from that buffer and Flip puts the result on the
    // screen image.
    const auto frameAt = [&view](int x, int y) {
        view.repaint();
        view.Renderer().BeginFrame();
        view.Renderer().Flip();
        return view.Screen().pixel(x, y);
    };
    // Without a picture the back colour shows, even though the background picture is enabled. The
    // steps below need this as their starting point.
    ASSERT_EQ(frameAt(5, 5), qRgb(0, 0, 255));

    // Zero is free to mean "no picture", because qRgb sets the alpha byte and so even its black is
    // not 0.
    struct Step {
        QRgb colour; // of the picture; 0 for an empty picture
        QRgb shown;
    };
    // The order matters: red is set first, green has to replace it, and the empty picture has to
    // take green away again, so that the blue back colour returns.
    for (const Step& step : {Step{qRgb(248, 0, 0), qRgb(255, 0, 0)}, Step{qRgb(0, 248, 0), qRgb(0, 255, 0)},
                             Step{0, qRgb(0, 0, 255)}}) {
        QImage picture;
        if (step.colour != 0) {
            picture = QImage(4, 4, QImage::Format_RGB32);
            picture.fill(step.colour);
        }
        view.SetBackgroundBitmap(picture);
        EXPECT_EQ(frameAt(5, 5), step.shown) << std::hex << "picture " << step.colour;
        // The last pixel of the 40 by 20 view, to show that the 4 by 4 picture is stretched over
        // all of it.
        EXPECT_EQ(frameAt(39, 19), step.shown) << std::hex << "picture " << step.colour;
    }
}

TEST(GMPView, BeforeFlipPaintsInTopDownCoordinates) {
    GMPView view;
    view.show();
    view.resize(30, 20);
    // Fills rows 0 to 4 as the painter counts them, from the top.
    view.BeforeFlip = [](QPainter& canvas) { canvas.fillRect(QRect(0, 0, 10, 5), Qt::white); };
    view.Renderer().BeginFrame();
    view.Renderer().Flip();
    EXPECT_EQ(view.Screen().pixel(2, 2), qRgb(255, 255, 255));
    // Row 17 mirrors row 2 in a view 20 high. It would be white instead if the painter worked
    // upside down.
    EXPECT_EQ(view.Screen().pixel(2, 17), qRgb(0, 0, 0));
    EXPECT_EQ(view.Renderer().Frame().GetPixel(2, 19), 32767); // the top row is the frame's last
}

TEST_F(AnimationWindowTest, Screenshot) {
    MovingObject& object = scene.AddMoving();
    AddDemoCube(object, rmSolidShade);
    // The triangle hangs on the moving object at an offset of its own, so the picture covers an
    // attached part in wireframe beside a shaded solid one.
    AttachedObject& attached = object.Attach(Point3D{3.5f, 0.2f, 0.5f});
    ScenePart& triangle = attached.AddPart(RGBColour(80, 200, 255), rmWireframe);
    const DemoScene demo;
    const auto& t = demo.Triangle.Model(0).Vertices;
    triangle.Set.AddTriangle(t[0], t[1], t[2], demo.Triangle.Model(0).Colour);
    object.MoveTo(Point3D{-1.6f, 1.0f, 0.0f});
    ShowActive();
    form->SetCameraAngles(-4.0f, 0.0f, 0.0f);
    ASSERT_TRUE(form->RefreshFromRun("1234.56 "));
    const QImage shot = form->grab().toImage();
    // An ASSERT, because the loop below reads pixels by position and relies on this size.
    ASSERT_EQ(shot.size(), QSize(812, 574));
    // The view shows its frame 1:1.
    const QImage& screen = form->GMPArea()->Screen();
    // Where the view lies within the form, which turns view coordinates into those of the shot.
    // The view starts one pixel left of its parent's edge, so the loop begins at x = 1, and its
    // second condition keeps it inside the 812 columns. Every seventh pixel is compared in both
    // directions, and the first difference ends the test.
    const QPoint at = form->GMPArea()->mapTo(form.get(), QPoint(0, 0));
    for (int y = 0; y < 480; y += 7)
        for (int x = 1; x < 803 && at.x() + x < 812; x += 7)
            ASSERT_EQ(shot.pixel(at.x() + x, at.y() + y), screen.pixel(x, y)) << x << "," << y;
    EXPECT_TRUE(shot.save(QString::fromStdString(::testing::TempDir() + "animation-window.png")));
}

} // namespace
} // namespace orvek::testing
