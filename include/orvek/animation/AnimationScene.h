#pragma once
// The scene the animation window draws: static polygon sets, and moving objects made of
// parts with attached objects that follow them. A model fills it through AnimationScene();
// the window renders it once per frame with Refresh, preparing only what has changed.

#include <orvek/animation/GMP.h>
#include <orvek/kernel/Nested.h>

#include <memory>
#include <optional>
#include <vector>

namespace orvek {

// A polygon set with the colour and render mode it is drawn with.
struct ScenePart {
    TPolygonSet Set;
    PackedColour Colour = 0;
    TRenderMode Mode = rmWireframe;
};

// A set that never moves; set Changed after changing its polygons.
struct StaticEntry {
    static constexpr PackedColour Gray = 8421504; // the colour every static set is drawn in
    TPolygonSet Set;
    TRenderMode Mode = rmWireframe;
    bool Changed = true;
};

// Parts carried along at an offset from a moving object.
class AttachedObject {
public:
    Point3D Offset;
    bool Moved = true;
    std::vector<std::unique_ptr<ScenePart>> Parts;

    ScenePart& AddPart(PackedColour colour, TRenderMode mode);
    void SetOffset(Point3D offset);
};

class MovingObject {
public:
    Point3D Position;
    bool Visible = true;
    bool Moved = true;
    std::vector<std::unique_ptr<ScenePart>> Parts;
    std::vector<std::unique_ptr<AttachedObject>> Attached;

    ScenePart& AddPart(PackedColour colour, TRenderMode mode);
    AttachedObject& Attach(Point3D offset);
    // Moves the object with everything attached to it.
    void MoveTo(Point3D position);
    // An object shown again is prepared anew, since it may have moved while hidden.
    void SetVisible(bool visible);

private:
    void MarkMoved();
};

class Scene;

// Brings a scene up to date just before each frame, e.g. from the state of a model: what
// follows a run costs nothing while no frame is drawn.
class SceneUpdater {
public:
    virtual ~SceneUpdater() = default;
    virtual void BeforeFrame(Scene& scene) = 0;
};

// Where a scene is best seen from: the animation window takes it when it is made.
struct SceneView {
    Point3D CameraPosition;
    Point3D CameraAngles; // degrees about x, y and z
    Point3D LightFrom;    // the light shines from here towards the origin
    PackedColour BackColor = 0; // where no polygon is drawn
};

// A new scene becomes the current one (AnimationScene()); the one it replaces is current
// again when it goes. The desktop program's root holds one.
class Scene : public Nested<Scene> {
public:
    StaticEntry& AddStatic(TRenderMode mode);
    MovingObject& AddMoving();
    // Empties the lists and drops the updater and the view.
    void Clear();

    // Called at the start of every Refresh (none: the lists are drawn as they are).
    void SetUpdater(std::unique_ptr<SceneUpdater> updater) { updater_ = std::move(updater); }
    SceneUpdater* Updater() const { return updater_.get(); }
    std::optional<SceneView> StartView;

    std::size_t StaticCount() const { return static_.size(); }
    std::size_t MovingCount() const { return moving_.size(); }
    // Entries drawn by the last Refresh.
    std::size_t DrawnCount() const { return drawList_.size(); }

    // One frame: the updater first, then prepares what changed (everything with refreshAll), then BeginFrame,
    // the static sets, the parts of the visible moving objects and their attached objects, Flip.
    void Refresh(TGMP& view, bool refreshAll);

private:
    struct DrawEntry {
        TPolygonSet* Set;
        PackedColour Colour;
        TRenderMode Mode;
    };
    void AddParts(TGMP& view, std::vector<std::unique_ptr<ScenePart>>& parts, Point3D position,
                  bool prepare);

    std::vector<std::unique_ptr<StaticEntry>> static_;
    std::vector<std::unique_ptr<MovingObject>> moving_;
    std::vector<DrawEntry> drawList_;
    std::unique_ptr<SceneUpdater> updater_;
};

// The scene of the program's animation window.
Scene& AnimationScene();

} // namespace orvek
