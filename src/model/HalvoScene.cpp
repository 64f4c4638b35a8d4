#include "model/HalvoScene.h"

#include <orvek/kernel/Kernel.h>
#include <orvek/library/EventCallback.h>

#include <algorithm>
#include <cmath>

using namespace orvek;

namespace halvo {
namespace {

using L = HalvoLayout;

float Lerp(float from, float to, double f) {
    return static_cast<float>(from + (to - from) * f);
}

Point3D Lerp(Point3D from, Point3D to, double f) {
    return Point3D{Lerp(from.X, to.X, f), Lerp(from.Y, to.Y, f), Lerp(from.Z, to.Z, f)};
}

// The part of the lock keeper's current hold already gone, 0 to 1.
double Progress(const LockActivity& activity, double now) {
    if (activity.End <= activity.Start) return 1.0;
    return std::clamp((now - activity.Start) / (activity.End - activity.Start), 0.0, 1.0);
}

bool Crossing(LockPhase phase) {
    return phase == LockPhase::Crossing || phase == LockPhase::CrossingEmpty;
}

// Away from the lock on `side`: -1 on the left, 1 on the right.
float Outwards(std::int32_t side) {
    return side == 0 ? -1.0f : 1.0f;
}

// A waiting ship of `length` on `side` with `ahead` length units of ships and gaps before it
// in its queue, `since` time units after it joined the queue.
ShipView Waiting(const TShip& ship, std::int32_t side, float ahead, double since) {
    const float out = Outwards(side);
    const float length = static_cast<float>(ship.Length);
    const Point3D berth{out * (L::BerthStart + ahead + length / 2),
                         L::WaterLevel[static_cast<std::size_t>(side)], L::BerthZ};
    if (since >= L::ArrivalTime) return ShipView{&ship, ShipPlace::Waiting, berth};
    const Point3D far{berth.X + out * L::Approach, berth.Y, berth.Z};
    return ShipView{&ship, ShipPlace::Arriving, Lerp(far, berth, std::max(since, 0.0) / L::ArrivalTime)};
}

// A ship in the chamber that ships entered from `entrySide`, with `ahead` length units of
// ships and gaps between it and the far gate.
Point3D InChamber(const TShip& ship, std::int32_t entrySide, float ahead, float level) {
    const float forwards = -Outwards(entrySide);
    const float bow = forwards * (L::ChamberEnd - L::Gap - ahead);
    return Point3D{bow - forwards * static_cast<float>(ship.Length) / 2, level, L::FairwayZ};
}

float Room(const TShip& ship) {
    return static_cast<float>(ship.Length) + L::Gap;
}

// A box of faces that each turn outwards (counter-clockwise seen from outside), without its
// bottom; faces longer than `tile` are cut into tiles, which keeps the depth the renderer
// interpolates over a face close to the true one.
template <class Sink>
void AddQuad(Sink& sink, Point3D o, Point3D u, Point3D v, PackedColour colour, float tile) {
    const auto pieces = [tile](Point3D w) {
        const float length = std::sqrt(w.X * w.X + w.Y * w.Y + w.Z * w.Z);
        return std::max(1, static_cast<int>(std::ceil(length / tile)));
    };
    const int nu = pieces(u), nv = pieces(v);
    const Point3D du{u.X / nu, u.Y / nu, u.Z / nu}, dv{v.X / nv, v.Y / nv, v.Z / nv};
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            const Point3D a{o.X + i * du.X + j * dv.X, o.Y + i * du.Y + j * dv.Y, o.Z + i * du.Z + j * dv.Z};
            const Point3D b{a.X + du.X, a.Y + du.Y, a.Z + du.Z};
            const Point3D c{b.X + dv.X, b.Y + dv.Y, b.Z + dv.Z};
            const Point3D d{a.X + dv.X, a.Y + dv.Y, a.Z + dv.Z};
            sink(a, b, c, d, colour);
        }
    }
}

template <class Sink>
void AddBox(Sink& sink, Point3D min, Point3D max, PackedColour colour, float tile = 1.0e9f) {
    const float dx = max.X - min.X, dy = max.Y - min.Y, dz = max.Z - min.Z;
    AddQuad(sink, {min.X, min.Y, max.Z}, {dx, 0, 0}, {0, dy, 0}, colour, tile);  // front
    AddQuad(sink, {max.X, min.Y, min.Z}, {-dx, 0, 0}, {0, dy, 0}, colour, tile); // back
    AddQuad(sink, {max.X, min.Y, max.Z}, {0, 0, -dz}, {0, dy, 0}, colour, tile); // right
    AddQuad(sink, {min.X, min.Y, min.Z}, {0, 0, dz}, {0, dy, 0}, colour, tile);  // left
    AddQuad(sink, {min.X, max.Y, max.Z}, {dx, 0, 0}, {0, 0, -dz}, colour, tile); // top
}

// A level surface of water or land.
template <class Sink>
void AddSurface(Sink& sink, float x0, float x1, float y, float z0, float z1, PackedColour colour, float tile) {
    AddQuad(sink, {x0, y, z1}, {x1 - x0, 0, 0}, {0, 0, z0 - z1}, colour, tile);
}

// Adds to a polygon set.
struct IntoSet {
    TPolygonSet& set;
    void operator()(Point3D a, Point3D b, Point3D c, Point3D d, PackedColour colour) {
        set.AddQuad(a, b, c, d, colour);
    }
};

// Adds to the scene's static sets, opening a new one whenever one is full.
struct IntoStatic {
    Scene& scene;
    StaticEntry* entry = nullptr;
    void operator()(Point3D a, Point3D b, Point3D c, Point3D d, PackedColour colour) {
        if (entry == nullptr || !entry->Set.AddQuad(a, b, c, d, colour)) {
            entry = &scene.AddStatic(rmSolidShade);
            entry->Set.AddQuad(a, b, c, d, colour);
        }
    }
};

// The light only ever moves a colour towards white, so they start dark.
constexpr PackedColour Land = RGBColour(25, 75, 15);
constexpr PackedColour Stone = RGBColour(110, 105, 95);
constexpr PackedColour Water = RGBColour(10, 35, 115);
constexpr PackedColour GateColour = RGBColour(190, 30, 20);
constexpr PackedColour Steel = RGBColour(60, 60, 70);
constexpr std::array<PackedColour, 2> HullColour{RGBColour(200, 70, 20), RGBColour(210, 170, 10)};
constexpr PackedColour Cabin = RGBColour(225, 225, 220);
constexpr PackedColour Brick = RGBColour(150, 70, 50);
constexpr PackedColour Roof = RGBColour(70, 40, 35);
constexpr PackedColour Sky = RGBColour(25, 35, 60);
constexpr PackedColour Tree = RGBColour(10, 45, 10);
constexpr float Tile = 40.0f;
constexpr float CanalNear = 11.0f; // the near bank outside the lock, in z
constexpr float CanalFar = -20.0f; // the far bank (the waiting ships' quay)
constexpr float WallEnd = 42.0f;   // the lock walls reach this far from the middle
constexpr float FarBank = -140.0f; // below the sky in which the window writes the clock
constexpr float Reach = 420.0f;    // the canal and its banks end here, out of sight
constexpr float Floor = -3.0f;     // the bottom of walls and gates, under water

void BuildScenery(Scene& scene) {
    IntoStatic sink{scene};
    // The banks, then the lock walls between them and the chamber.
    // The far bank ends below the top of the window's frame: the clock is written there
    // before the scene is drawn, and only the sky leaves it to be read.
    AddBox(sink, {-Reach, Floor, FarBank}, {Reach, L::Ground, CanalFar}, Land, 60.0f);
    AddBox(sink, {-Reach, Floor, CanalNear}, {Reach, L::Ground, 120.0f}, Land, 60.0f);
    AddBox(sink, {-WallEnd, Floor, CanalFar}, {WallEnd, L::Ground, -L::ChamberHalfWidth}, Stone, Tile);
    AddBox(sink, {-WallEnd, Floor, L::ChamberHalfWidth}, {WallEnd, L::Ground, CanalNear}, Stone, Tile);
    // The water on either side of the lock.
    AddSurface(sink, -Reach, -L::GateX, L::WaterLevel[0], CanalFar, CanalNear, Water, Tile);
    AddSurface(sink, L::GateX, Reach, L::WaterLevel[1], CanalFar, CanalNear, Water, Tile);
    // The lock keeper's house on the near bank, with its roof ridge along the canal.
    constexpr float hx0 = -62, hx1 = -48, hz0 = 18, hz1 = 27, wall = L::Ground + 5, ridge = wall + 4;
    AddBox(sink, {hx0, L::Ground, hz0}, {hx1, wall, hz1}, Brick);
    constexpr float mid = (hz0 + hz1) / 2;
    sink({hx0, wall, hz1}, {hx1, wall, hz1}, {hx1, ridge, mid}, {hx0, ridge, mid}, Roof);
    sink({hx1, wall, hz0}, {hx0, wall, hz0}, {hx0, ridge, mid}, {hx1, ridge, mid}, Roof);
    sink({hx1, wall, hz1}, {hx1, wall, hz0}, {hx1, ridge, mid}, {hx1, ridge, mid}, Brick);
    sink({hx0, wall, hz0}, {hx0, wall, hz1}, {hx0, ridge, mid}, {hx0, ridge, mid}, Brick);
    // Rows of trees along both banks, for a sense of distance.
    for (int i = 0; i < 24; ++i) {
        const float x = -330.0f + 29.0f * static_cast<float>(i) + static_cast<float>((i * 7) % 11);
        if (std::abs(x) < WallEnd + 25.0f) continue; // the lock and the house stay clear
        const float z = i % 2 == 0 ? CanalFar - 9.0f : CanalFar - 13.0f;
        AddBox(sink, {x - 3, L::Ground, z - 3}, {x + 3, L::Ground + 7, z + 3}, Tree);
        AddBox(sink, {x - 3, L::Ground, CanalNear + 8}, {x + 3, L::Ground + 6, CanalNear + 14}, Tree);
    }
    // Each gate hangs in a frame of two towers and a beam.
    constexpr float towerTop = L::Ground + L::GateLift + 6.0f;
    for (const float x : {-L::GateX, L::GateX}) {
        const float w = x - 1.5f, e = x + 1.5f;
        AddBox(sink, {w, L::Ground, -L::ChamberHalfWidth - 3}, {e, towerTop, -L::ChamberHalfWidth}, Steel);
        AddBox(sink, {w, L::Ground, L::ChamberHalfWidth}, {e, towerTop, L::ChamberHalfWidth + 3}, Steel);
        AddBox(sink, {w, towerTop, -L::ChamberHalfWidth - 3}, {e, towerTop + 2, L::ChamberHalfWidth + 3},
               Steel);
    }
}

} // namespace

LockView ViewOfLock(const HalvoModel& model, double now) {
    LockView view;
    const LockActivity& activity = model.Activity;
    const std::int32_t side = model.KeeperSide;
    const std::int32_t other = 1 - side;
    const double progress = Progress(activity, now);
    const float here = L::WaterLevel[static_cast<std::size_t>(side)];
    view.ChamberLevel = Crossing(activity.Phase)
                            ? Lerp(here, L::WaterLevel[static_cast<std::size_t>(other)], progress)
                            : here;
    if (!Crossing(activity.Phase)) {
        view.GateOpen[static_cast<std::size_t>(side)] = true;
    } else {
        // The gate behind the chamber goes down as the crossing begins, the one ahead goes up
        // as it ends: each takes GateTime, or half the crossing when that is shorter.
        const double slide = std::min(L::GateTime, (activity.End - activity.Start) / 2);
        const auto lifted = [slide](double left) {
            return slide > 0 ? static_cast<float>(std::clamp(1.0 - left / slide, 0.0, 1.0)) : 0.0f;
        };
        view.GateLifted[static_cast<std::size_t>(side)] = lifted(now - activity.Start);
        view.GateLifted[static_cast<std::size_t>(other)] = lifted(activity.End - now);
    }

    for (const std::int32_t s : {0, 1}) {
        const OrvekQueue& queue = *model.ModelQueues[static_cast<std::size_t>(s)];
        float ahead = 0.0f;
        for (OrvekElement* e = queue.FirstElement(); e != nullptr; e = queue.Successor(e)) {
            const auto& ship = static_cast<const TShip&>(*e);
            view.Ships.push_back(Waiting(ship, s, ahead, now - ship.QueueTime(queue)));
            ahead += Room(ship);
        }
    }

    // Ships leave the lock on the side they did not enter from; the keeper changes sides after
    // the crossing, before the first ship sails out.
    const std::int32_t entrySide = activity.Phase == LockPhase::SailingOut ? other : side;
    const TShip* moving = activity.Ship;
    float ahead = 0.0f;
    if (activity.Phase == LockPhase::SailingOut && moving != nullptr)
        ahead = Room(*moving) * static_cast<float>(1.0 - progress); // the others move up behind it
    const OrvekQueue& lock = *model.ModelQueues[Lock];
    for (OrvekElement* e = lock.FirstElement(); e != nullptr; e = lock.Successor(e)) {
        const auto& ship = static_cast<const TShip&>(*e);
        view.Ships.push_back(
            ShipView{&ship, ShipPlace::InLock, InChamber(ship, entrySide, ahead, view.ChamberLevel)});
        ahead += Room(ship);
    }

    if (moving != nullptr && activity.Phase == LockPhase::SailingIn) {
        // From the head of its queue as it was when it set off, to behind the ships in the lock.
        ShipView from = Waiting(*moving, side, 0.0f, activity.Start - moving->CreationTime);
        const Point3D to = InChamber(*moving, entrySide, ahead, view.ChamberLevel);
        view.Ships.push_back(ShipView{moving, ShipPlace::SailingIn, Lerp(from.Position, to, progress)});
    } else if (moving != nullptr && activity.Phase == LockPhase::SailingOut) {
        const Point3D from = InChamber(*moving, entrySide, 0.0f, view.ChamberLevel);
        const Point3D to{Outwards(side) * L::ExitX, here, L::FairwayZ};
        view.Ships.push_back(ShipView{moving, ShipPlace::SailingOut, Lerp(from, to, progress)});
    }
    return view;
}

HalvoScene::HalvoScene(Scene& scene, const HalvoModel& model) : scene_(scene), model_(model) {
    BuildScenery(scene);
    chamberWater_ = &scene.AddMoving();
    TPolygonSet& water = chamberWater_->AddPart(Water, rmSolidShade).Set;
    IntoSet intoWater{water};
    AddSurface(intoWater, -L::GateX, L::GateX, 0.0f, -L::ChamberHalfWidth, L::ChamberHalfWidth, Water, Tile);
    for (const int side : {0, 1}) {
        MovingObject& gate = scene.AddMoving();
        IntoSet into{gate.AddPart(GateColour, rmSolidShade).Set};
        // A shut gate stands a little above the walls, so that it shows from afar.
        AddBox(into, {-1.0f, Floor, -L::ChamberHalfWidth}, {1.0f, L::Ground + 1.5f, L::ChamberHalfWidth},
               GateColour);
        gate.MoveTo(Point3D{side == 0 ? -L::GateX : L::GateX, 0.0f, 0.0f});
        gates_[static_cast<std::size_t>(side)] = &gate;
    }
    // Above the middle of the canal and in front of it, looking down on the lock and on both
    // waiting areas, far enough back that four ships of the usual length waiting on either
    // side are in view. The light comes low from behind on the right: tops are lit a little,
    // the faces towards the camera not at all, so the boxes stand out from the water.
    scene.StartView = SceneView{Point3D{0.0f, 168.0f, 224.0f}, Point3D{-33.0f, 0.0f, 0.0f},
                                 Point3D{55.0f, 20.0f, -81.0f}, Sky};
}

void HalvoScene::BeforeFrame(Scene& /*scene*/) {
    // A paced run draws the time between two events too: the ships move on between them.
    Show(ViewOfLock(model_, AnimationFrameTime()));
}

void HalvoScene::Shape(Box& box, const TShip& ship) {
    box.Length = ship.Length;
    box.Side = ship.Side;
    ScenePart& part = *box.Object->Parts.front();
    part.Set = TPolygonSet();
    part.Colour = HullColour[ship.Side == 0 ? 0 : 1];
    IntoSet into{part.Set};
    const float half = static_cast<float>(ship.Length) / 2;
    AddBox(into, {-half, 0.0f, -L::Beam / 2}, {half, L::HullHeight, L::Beam / 2}, part.Colour);
    // A deckhouse at the stern: ships from the left sail to the right all their way.
    const float length = std::min(6.0f, half * 2 / 3);
    const float stern = ship.Side == 0 ? -half + 1.0f : half - 1.0f - length;
    AddBox(into, {stern, L::HullHeight, -2.5f}, {stern + length, L::HullHeight + 2.5f, 2.5f}, Cabin);
}

void HalvoScene::Show(const LockView& view) {
    chamberWater_->MoveTo(Point3D{0.0f, view.ChamberLevel, 0.0f});
    for (const int side : {0, 1}) {
        const float x = side == 0 ? -L::GateX : L::GateX;
        const std::size_t s = static_cast<std::size_t>(side);
        gates_[s]->MoveTo(
            Point3D{x, view.GateOpen[s] ? L::GateLift : L::GateLift * view.GateLifted[s], 0.0f});
    }
    for (std::size_t i = 0; i < view.Ships.size(); ++i) {
        const ShipView& ship = view.Ships[i];
        if (i == ships_.size()) {
            MovingObject& object = scene_.AddMoving();
            object.AddPart(0, rmSolidShade);
            ships_.push_back(Box{&object, -1.0, -1});
        }
        Box& box = ships_[i];
        if (box.Length != ship.Ship->Length || box.Side != ship.Ship->Side) Shape(box, *ship.Ship);
        box.Object->MoveTo(ship.Position);
        box.Object->SetVisible(true);
    }
    for (std::size_t i = view.Ships.size(); i < ships_.size(); ++i)
        ships_[i].Object->SetVisible(false);
    shown_ = view.Ships.size();
}

HalvoParts MakeHalvoWithSceneParts() {
    HalvoParts parts = MakeHalvoParts();
    return {[model = parts.StartUp, built = parts.Built] {
                model();
                Scene& scene = AnimationScene();
                scene.SetUpdater(std::make_unique<HalvoScene>(scene, **built));
            },
            [model = parts.ShutDown] {
                AnimationScene().Clear(); // no frame may read the model once it is gone
                model();
            },
            parts.Built};
}

} // namespace halvo
