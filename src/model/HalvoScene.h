#pragma once
// The ship lock as the animation window shows it: the chamber between its two lift gates,
// the canal with a waiting area on either side, and every ship as a box of its length. The
// scene follows the model and never acts on it: before each frame it reads the arrival
// queues, the queue "Lock" and the lock keeper's published activity, and places the ships
// where the model has them at that clock, moving those that sail in or out (and the water
// of a crossing chamber) in proportion to the part of the hold already gone. Nothing is
// read while no frame is drawn.

#include <orvek/animation/AnimationScene.h>
#include "model/HalvoUnit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvo {

// The ground plan, in the ships' length units. The canal runs along x, the left water at
// negative x; y points up and z towards the camera the window starts with.
struct HalvoLayout {
    static constexpr float ChamberEnd = 36.0f;      // the chamber runs from -ChamberEnd to ChamberEnd
    static constexpr float ChamberHalfWidth = 7.0f; // across, in z
    static constexpr float GateX = 37.5f;           // the middle of each gate, on either side
    static constexpr float GateLift = 12.0f;        // how high an open gate hangs above a shut one
    static constexpr double GateTime = 2.0;         // a gate takes this long to go down or up
    static constexpr float Ground = 4.5f;           // the banks and the lock walls
    static constexpr std::array<float, 2> WaterLevel{0.0f, 2.5f}; // left, right
    static constexpr float BerthStart = 50.0f; // the first waiting ship's near end, from the middle
    static constexpr float BerthZ = -14.0f;    // the waiting ships lie along the far quay
    static constexpr float FairwayZ = 0.0f;
    static constexpr float Gap = 1.0f;         // between two ships, and from a ship to a gate
    static constexpr float ExitX = 85.0f;      // where a ship that sailed out is last seen
    static constexpr float Approach = 150.0f;  // an arriving ship comes from this far behind its berth
    static constexpr double ArrivalTime = 8.0; // and takes this long to reach it
    static constexpr float Beam = 8.0f;
    static constexpr float HullHeight = 2.5f;
};

enum class ShipPlace { Arriving, Waiting, SailingIn, InLock, SailingOut };

struct ShipView {
    const TShip* Ship;
    ShipPlace Place;
    orvek::Point3D Position; // the middle of the hull's bottom, on the water
};

// Where everything is at one clock.
struct LockView {
    float ChamberLevel = 0.0f;
    std::array<bool, 2> GateOpen{};    // open for ships to pass
    std::array<float, 2> GateLifted{}; // a gate going down or up: how far up, 0 to 1
    std::vector<ShipView> Ships;      // waiting left, waiting right, in the lock, the one sailing in or out
};

LockView ViewOfLock(const HalvoModel& model, double now);

// The scene's objects in an animation scene, kept up to date from the model before each frame.
class HalvoScene : public orvek::SceneUpdater {
public:
    // Builds the banks, walls, gates and chamber water into `scene`, and its start view;
    // each frame shows `model` as it is then.
    HalvoScene(orvek::Scene& scene, const HalvoModel& model);

    void BeforeFrame(orvek::Scene& scene) override;
    // Places the gates, the chamber's water and one box per ship of `view`.
    void Show(const LockView& view);

    const orvek::MovingObject& Gate(int side) const { return *gates_[static_cast<std::size_t>(side)]; }
    const orvek::MovingObject& ChamberWater() const { return *chamberWater_; }
    // The ship boxes made so far; the first ShipsShown of them show the ships of the last view,
    // in its order, and the others are hidden.
    std::size_t ShipBoxes() const { return ships_.size(); }
    std::size_t ShipsShown() const { return shown_; }
    const orvek::MovingObject& ShipBox(std::size_t i) const { return *ships_[i].Object; }
    double ShipBoxLength(std::size_t i) const { return ships_[i].Length; }

private:
    struct Box {
        orvek::MovingObject* Object;
        double Length;
        std::int32_t Side;
    };
    void Shape(Box& box, const TShip& ship);

    orvek::Scene& scene_;
    const HalvoModel& model_;
    std::array<orvek::MovingObject*, 2> gates_{};
    orvek::MovingObject* chamberWater_ = nullptr;
    std::vector<Box> ships_;
    std::size_t shown_ = 0;
};

// The model as the desktop program runs it: the model, then its scene in the program's
// AnimationScene(); the shut-down empties the scene before the model goes.
HalvoParts MakeHalvoWithSceneParts();

} // namespace halvo
