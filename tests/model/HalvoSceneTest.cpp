// The ship lock's scene: where the seeded run's ships, gates and chamber water are shown at
// chosen clocks, that at every event the scene shows as many ships in each place as the
// model's queues hold, that following the run leaves its trace and statistics untouched, and
// that the scene's objects and start view show it.

#include "ModelFixture.h"

#include <orvek/animation/AnimationScene.h>
#include <orvek/animation/GMP.h>
#include <orvek/kernel/Dispatcher.h>
#include <orvek/library/EventCallback.h>
#include "model/HalvoScene.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace orvek;

namespace halvo::testing {
namespace {

using L = HalvoLayout;

const char* PlaceName(ShipPlace place) {
    switch (place) {
    case ShipPlace::Arriving:
        return "Arriving";
    case ShipPlace::Waiting:
        return "Waiting";
    case ShipPlace::SailingIn:
        return "SailingIn";
    case ShipPlace::InLock:
        return "InLock";
    default:
        return "SailingOut";
    }
}

struct ShipExpected {
    const char* name;
    ShipPlace place;
    float xLow, xHigh; // where the middle of the ship lies
    float y, z;
};

struct ClockCase {
    const char* what;
    double time;
    std::array<bool, 2> gateOpen;
    float level;
    std::vector<ShipExpected> ships;
};

// Lengths of the seeded run's ships: Ship 26.68, Ship2 29.59, Ship3 19.21, Ship4 23.68, Ship5 21.42.
TEST_F(ModelTest, ShipsGatesAndWaterAreWhereTheRunHasThem) {
    const float right = L::WaterLevel[1];
    const float ship2 = 29.59f / 2, ship3 = 19.21f / 2, ship4 = 23.68f / 2, ship5 = 21.42f / 2;
    const float inLockFromRight = -(L::ChamberEnd - L::Gap) + ship2; // bow at the left gate
    const std::vector<ClockCase> cases = {
        {"idle on the right after the first ship", 30, {false, true}, right, {}},
        {"Ship2 half-way in from the right, coming from its approach",
         52.92,
         {false, true},
         right,
         {{"Ship2", ShipPlace::SailingIn, inLockFromRight + 1, L::BerthStart + L::Approach, right,
           L::BerthZ / 2}}},
        {"crossing to the left, half-way: gates shut, water between the levels",
         58.92,
         {false, false},
         right / 2,
         {{"Ship2", ShipPlace::InLock, inLockFromRight - 0.01f, inLockFromRight + 0.01f, right / 2,
           L::FairwayZ}}},
        {"Ship2 half-way out on the left, while Ship3 and Ship4 approach their berths",
         64.92,
         {true, false},
         0.0f,
         {{"Ship3", ShipPlace::Arriving, -(L::BerthStart + ship3 + L::Approach),
           -(L::BerthStart + ship3 + 1), 0.0f, L::BerthZ},
          {"Ship4", ShipPlace::Arriving, L::BerthStart + ship4 + 1, L::BerthStart + ship4 + L::Approach,
           right, L::BerthZ},
          {"Ship2", ShipPlace::SailingOut, (inLockFromRight - L::ExitX) / 2 - 1,
           (inLockFromRight - L::ExitX) / 2 + 1, 0.0f, L::FairwayZ}}},
        {"Ship3 crossing to the right; Ship4 and Ship5 at their berths, one behind the other",
         75,
         {false, false},
         right * 0.708f,
         {{"Ship4", ShipPlace::Waiting, L::BerthStart + ship4 - 0.01f, L::BerthStart + ship4 + 0.01f, right,
           L::BerthZ},
          {"Ship5", ShipPlace::Waiting, L::BerthStart + 2 * ship4 + L::Gap + ship5 - 0.01f,
           L::BerthStart + 2 * ship4 + L::Gap + ship5 + 0.01f, right, L::BerthZ},
          {"Ship3", ShipPlace::InLock, L::ChamberEnd - L::Gap - ship3 - 0.01f,
           L::ChamberEnd - L::Gap - ship3 + 0.01f, right * 0.708f, L::FairwayZ}}},
    };
    for (const ClockCase& c : cases) {
        TearDown();
        SetUp();
        RunUntil(c.time);
        const LockView view = ViewOfLock(Model(), Now());
        SCOPED_TRACE(c.what);
        EXPECT_EQ(view.GateOpen, c.gateOpen);
        EXPECT_NEAR(view.ChamberLevel, c.level, 0.01);
        ASSERT_EQ(view.Ships.size(), c.ships.size());
        for (std::size_t i = 0; i < c.ships.size(); ++i) {
            const ShipExpected& e = c.ships[i];
            const ShipView& s = view.Ships[i];
            EXPECT_EQ(s.Ship->Name, e.name);
            EXPECT_STREQ(PlaceName(s.Place), PlaceName(e.place)) << e.name;
            EXPECT_GE(s.Position.X, e.xLow) << e.name;
            EXPECT_LE(s.Position.X, e.xHigh) << e.name;
            EXPECT_NEAR(s.Position.Y, e.y, 0.05) << e.name;
            EXPECT_NEAR(s.Position.Z, e.z, 0.05) << e.name;
        }
    }
}

// The gates of a crossing slide: the one behind the chamber goes down as the crossing from
// the right begins (53.92 to 63.92 in the seeded run), the one ahead goes up as it ends.
TEST_F(ModelTest, GatesSlideDownAndUpAroundACrossing) {
    struct GateCase {
        double time;
        std::array<float, 2> lifted; // left, right
    };
    for (const GateCase& c :
         {GateCase{54.42, {0.0f, 0.75f}}, GateCase{54.92, {0.0f, 0.5f}}, GateCase{58.92, {0.0f, 0.0f}},
          GateCase{62.92, {0.5f, 0.0f}}, GateCase{63.42, {0.75f, 0.0f}}}) {
        TearDown();
        SetUp();
        RunUntil(c.time);
        const LockView view = ViewOfLock(Model(), Now());
        SCOPED_TRACE(c.time);
        EXPECT_EQ(view.GateOpen, (std::array<bool, 2>{false, false}));
        EXPECT_NEAR(view.GateLifted[0], c.lifted[0], 0.01);
        EXPECT_NEAR(view.GateLifted[1], c.lifted[1], 0.01);
    }
}

// The whole length of a ship shown at `s`.
std::pair<float, float> Extent(const ShipView& s) {
    const auto half = static_cast<float>(s.Ship->Length / 2);
    return {s.Position.X - half, s.Position.X + half};
}

// The program's scene following a long run, refreshed at every event as an animation window
// with the slider at its fastest would be, with the checks of every frame.
class FollowedRunTest : public ModelTest {
protected:
    void StartFollowing() {
        scene.emplace();
        auto halvoScene = std::make_unique<HalvoScene>(*scene, Model());
        shown = halvoScene.get();
        scene->SetUpdater(std::move(halvoScene));
        view.Resize(803, 480);
        SetEventCallback([this] {
            PerEventCallback();
            CallOnMainStack([this] {
                scene->Refresh(view, frames == 0);
                ++frames;
                CheckFrame();
            });
        });
    }
    void CheckFrame() {
        const LockView lock = ViewOfLock(Model(), Now());
        std::map<std::string, int> count;
        for (const ShipView& s : lock.Ships) {
            const bool waiting = s.Place == ShipPlace::Waiting || s.Place == ShipPlace::Arriving;
            ++count[waiting ? (s.Ship->Side == 0 ? "left" : "right") : PlaceName(s.Place)];
            if (s.Place == ShipPlace::InLock) {
                const auto [from, to] = Extent(s);
                EXPECT_GE(from, -L::ChamberEnd) << s.Ship->Name << " at " << Now();
                EXPECT_LE(to, L::ChamberEnd) << s.Ship->Name << " at " << Now();
            }
        }
        const LockActivity& activity = Model().Activity;
        const bool moving = activity.Ship != nullptr;
        EXPECT_EQ(count["left"], Model().ModelQueues[LeftArrivals]->Length()) << Now();
        EXPECT_EQ(count["right"], Model().ModelQueues[RightArrivals]->Length()) << Now();
        EXPECT_EQ(count["InLock"], Model().ModelQueues[Lock]->Length()) << Now();
        EXPECT_EQ(count["SailingIn"], moving && activity.Phase == LockPhase::SailingIn ? 1 : 0) << Now();
        EXPECT_EQ(count["SailingOut"], moving && activity.Phase == LockPhase::SailingOut ? 1 : 0) << Now();
        // The scene shows one box per ship, of its length, and hides the rest.
        ASSERT_EQ(shown->ShipsShown(), lock.Ships.size());
        for (std::size_t i = 0; i < shown->ShipBoxes(); ++i)
            EXPECT_EQ(shown->ShipBox(i).Visible, i < lock.Ships.size());
        for (std::size_t i = 0; i < lock.Ships.size(); ++i)
            EXPECT_EQ(shown->ShipBoxLength(i), lock.Ships[i].Ship->Length);
        maxShips = std::max(maxShips, lock.Ships.size());
    }
    void TearDown() override {
        program.reset(); // the model's shut-down traces too
        scene.reset();
    }

    std::optional<Scene> scene;
    HalvoScene* shown = nullptr;
    TGMP view;
    int frames = 0;
    std::size_t maxShips = 0;
};

// What a run leaves behind: its trace and every observation.
std::vector<std::string> Outcome(const HalvoModel& model, const std::vector<std::string>& trace) {
    std::vector<std::string> outcome = trace;
    for (const auto& collection : model.ModelCollections)
        for (const auto& o : collection->Observations())
            outcome.push_back(collection->Title() + " " + FormatFixed(o.X, 6) + " " + FormatFixed(o.Y, 6));
    return outcome;
}

TEST_F(FollowedRunTest, FollowingTheRunLeavesTraceAndStatisticsAsTheyWere) {
    constexpr double until = 3000;
    Trace().TraceOn = true;
    RunUntil(until);
    const std::vector<std::string> alone = Outcome(Model(), trace);
    ASSERT_GT(alone.size(), 1000u);

    TearDown();
    trace.clear();
    SetUp();
    StartFollowing();
    Trace().TraceOn = true;
    RunUntil(until);
    EXPECT_GT(frames, 500);
    EXPECT_GE(maxShips, 4u); // the run had ships in several places at once
    const std::vector<std::string> followed = Outcome(Model(), trace);
    for (std::size_t i = 0; i < std::min(alone.size(), followed.size()); ++i)
        ASSERT_EQ(followed[i], alone[i]) << "line " << i + 1;
    EXPECT_EQ(followed.size(), alone.size());
}

// The scene's objects, and what the window's camera sees of them.
class SceneObjectsTest : public ModelTest {
protected:
    Scene scene;
};

TEST_F(SceneObjectsTest, AGateGoingDownOrUpHangsAsFarUpAsItHasGone) {
    HalvoScene halvo(scene, Model());
    LockView view;
    view.GateLifted = {0.25f, 1.0f};
    halvo.Show(view);
    EXPECT_FLOAT_EQ(halvo.Gate(0).Position.Y, L::GateLift / 4);
    EXPECT_FLOAT_EQ(halvo.Gate(1).Position.Y, L::GateLift);
}

TEST_F(SceneObjectsTest, ShowPlacesGatesWaterAndOneBoxPerShip) {
    HalvoScene halvo(scene, Model());
    auto* a = new TShip(20.0, 0);
    auto* b = new TShip(25.0, 1);
    LockView view;
    view.ChamberLevel = 2.0f;
    view.GateOpen = {false, true};
    view.Ships = {{a, ShipPlace::Waiting, {-60, 0, L::BerthZ}}, {b, ShipPlace::InLock, {10, 2, 0}}};
    halvo.Show(view);
    EXPECT_EQ(halvo.Gate(0).Position.Y, 0.0f);
    EXPECT_EQ(halvo.Gate(1).Position.Y, L::GateLift);
    EXPECT_EQ(halvo.Gate(0).Position.X, -L::GateX);
    EXPECT_EQ(halvo.Gate(1).Position.X, L::GateX);
    EXPECT_EQ(halvo.ChamberWater().Position.Y, 2.0f);
    ASSERT_EQ(halvo.ShipBoxes(), 2u);
    EXPECT_EQ(halvo.ShipBox(1).Position.X, 10.0f);
    // The hull's model polygons reach from end to end of the ship.
    const TPolygonSet& hull = halvo.ShipBox(1).Parts.front()->Set;
    float from = 1e9f, to = -1e9f;
    for (int i = 0; i < hull.Count(); ++i)
        for (int v = 0; v < hull.Model(i).VertexCount; ++v) {
            from = std::min(from, hull.Model(i).Vertices[v].X);
            to = std::max(to, hull.Model(i).Vertices[v].X);
        }
    EXPECT_FLOAT_EQ(to - from, 25.0f);

    // Fewer ships: the spare box is hidden, not lost; a box that shows another ship takes its length.
    view.Ships = {{b, ShipPlace::SailingOut, {50, 3, 0}}};
    view.GateOpen = {true, false};
    halvo.Show(view);
    EXPECT_EQ(halvo.ShipsShown(), 1u);
    EXPECT_TRUE(halvo.ShipBox(0).Visible);
    EXPECT_EQ(halvo.ShipBoxLength(0), 25.0);
    EXPECT_FALSE(halvo.ShipBox(1).Visible);
    EXPECT_EQ(halvo.Gate(0).Position.Y, L::GateLift);
    EXPECT_EQ(halvo.Gate(1).Position.Y, 0.0f);
    delete a;
    delete b;
}

// The start view, set on a renderer of the animation window's size as the window sets it.
void UseStartView(TGMP& view, const SceneView& start) {
    constexpr double radians = 3.14159265358979323846 / 180.0;
    view.Resize(803, 480);
    view.SetBackColor(start.BackColor);
    view.SetLight(start.LightFrom, Point3D{});
    view.CameraPosition = view.CameraPositionCopy = start.CameraPosition;
    view.CameraAngles = Point3D{static_cast<float>(start.CameraAngles.X * radians),
                                 static_cast<float>(start.CameraAngles.Y * radians),
                                 static_cast<float>(start.CameraAngles.Z * radians)};
    view.UpdateCameraAngles();
}

TEST_F(SceneObjectsTest, TheStartViewShowsTheLockAndBothWaitingAreas) {
    HalvoScene halvo(scene, Model());
    ASSERT_TRUE(scene.StartView.has_value());
    TGMP view;
    UseStartView(view, *scene.StartView);
    // The tops of the gate towers, the chamber's corners, four ships of the mean length
    // waiting on either side, and where the ships that sailed out are last seen.
    const float far = L::BerthStart + 4 * (22.5f + L::Gap);
    const std::vector<Point3D> points = {
        {-L::GateX, 30, -9},      {L::GateX, 30, 9},       {-L::ChamberEnd, 0, -6}, {L::ChamberEnd, 3, 6},
        {-far, 0, L::BerthZ - 4}, {far, 3, L::BerthZ - 4}, {-L::ExitX, 0, 4},       {L::ExitX, 3, 4}};
    TPolygonSet marks;
    for (const Point3D& p : points)
        marks.AddTriangle(p, p, p, 0);
    view.RenderMode = rmWireframe;
    view.PrepareObject(marks);
    for (int i = 0; i < marks.Count(); ++i) {
        const Point3D& p = marks.Camera(i).Vertices[0];
        int column = 0, row = 0;
        view.Project(p, column, row);
        EXPECT_LT(p.Z, -1.0f) << i;
        EXPECT_GE(column, 0) << i;
        EXPECT_LT(column, 803) << i;
        EXPECT_GE(row, 0) << i;
        EXPECT_LT(row, 480) << i;
    }
}

TEST_F(SceneObjectsTest, AShipIsDrawnWhereItsPositionIsSeen) {
    HalvoScene halvo(scene, Model()); // shows what it is given: no updater reads the model here
    TGMP view;
    UseStartView(view, *scene.StartView);
    auto* ship = new TShip(25.0, 1);
    const Point3D at{70, 3, L::BerthZ};
    LockView lock;
    lock.ChamberLevel = 3;
    const auto pixelOnDeck = [&] {
        halvo.Show(lock);
        scene.Refresh(view, true);
        TPolygonSet mark;
        const Point3D deck{at.X, at.Y + L::HullHeight, at.Z};
        mark.AddTriangle(deck, deck, deck, 0);
        view.RenderMode = rmWireframe;
        view.PrepareObject(mark);
        int column = 0, row = 0;
        view.Project(mark.Camera(0).Vertices[0], column, row);
        EXPECT_TRUE(column >= 0 && column < view.Width() && row >= 0 && row < view.Height());
        return view.Frame().GetPixel(column, row);
    };
    const std::uint16_t water = pixelOnDeck();
    lock.Ships = {{ship, ShipPlace::Waiting, at}};
    const std::uint16_t deck = pixelOnDeck();
    EXPECT_NE(deck, water);
    EXPECT_NE(deck, 0); // lit, not the black background
    lock.Ships.clear();
    EXPECT_EQ(pixelOnDeck(), water); // a hidden box leaves nothing behind
    delete ship;
}

TEST_F(SceneObjectsTest, TheClockCornerStaysSky) {
    // The window writes the clock into the frame before the scene is drawn over it.
    HalvoScene halvo(scene, Model());
    TGMP view;
    UseStartView(view, *scene.StartView);
    halvo.Show(LockView{});
    scene.Refresh(view, true);
    const std::uint16_t sky = ToPixelColour(scene.StartView->BackColor);
    int covered = 0;
    for (int top = 0; top < 36; ++top)
        for (int column = 0; column < 250; ++column)
            covered += view.Frame().GetPixel(column, view.Height() - 1 - top) != sky;
    EXPECT_EQ(covered, 0);
    EXPECT_NE(view.Frame().GetPixel(400, 240), sky); // but the lock is there
}

} // namespace
} // namespace halvo::testing
