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
struct TScenePart {
    TPolygonSet Set;
    TColour Colour = 0;
    TRenderMode Mode = rmWireframe;
};

// A set that never moves; set Changed after changing its polygons.
struct TStaticEntry {
    static constexpr TColour Gray = 8421504; // the colour every static set is drawn in
    TPolygonSet Set;
    TRenderMode Mode = rmWireframe;
    bool Changed = true;
};

// Parts carried along at an offset from a moving object.
class TAttachedObject {
public:
    TPoint3D Offset;
    bool Moved = true;
    std::vector<std::unique_ptr<TScenePart>> Parts;

    TScenePart& AddPart(TColour colour, TRenderMode mode);
    void SetOffset(TPoint3D offset);
};

class TMovingObject {
public:
    TPoint3D Position;
    bool Visible = true;
    bool Moved = true;
    std::vector<std::unique_ptr<TScenePart>> Parts;
    std::vector<std::unique_ptr<TAttachedObject>> Attached;

    TScenePart& AddPart(TColour colour, TRenderMode mode);
    TAttachedObject& Attach(TPoint3D offset);
    // Moves the object with everything attached to it.
    void MoveTo(TPoint3D position);
    // An object shown again is prepared anew, since it may have moved while hidden.
    void SetVisible(bool visible);

private:
    void MarkMoved();
};

class TAnimationScene;

// Brings a scene up to date just before each frame, e.g. from the state of a model: what
// follows a run costs nothing while no frame is drawn.
class TSceneUpdater {
public:
    virtual ~TSceneUpdater() = default;
    virtual void BeforeFrame(TAnimationScene& scene) = 0;
};

// Where a scene is best seen from: the animation window takes it when it is made.
struct TSceneView {
    TPoint3D CameraPosition;
    TPoint3D CameraAngles; // degrees about x, y and z
    TPoint3D LightFrom;    // the light shines from here towards the origin
    TColour BackColor = 0; // where no polygon is drawn
};

// A new scene becomes the current one (AnimationScene()); the one it replaces is current
// again when it goes. The desktop program's root holds one.
class TAnimationScene : public Nested<TAnimationScene> {
public:
    TStaticEntry& AddStatic(TRenderMode mode);
    TMovingObject& AddMoving();
    // Empties the lists and drops the updater and the view.
    void Clear();

    // Called at the start of every Refresh (none: the lists are drawn as they are).
    void SetUpdater(std::unique_ptr<TSceneUpdater> updater) { updater_ = std::move(updater); }
    TSceneUpdater* Updater() const { return updater_.get(); }
    std::optional<TSceneView> StartView;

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
        TColour Colour;
        TRenderMode Mode;
    };
    void AddParts(TGMP& view, std::vector<std::unique_ptr<TScenePart>>& parts, TPoint3D position,
                  bool prepare);

    std::vector<std::unique_ptr<TStaticEntry>> static_;
    std::vector<std::unique_ptr<TMovingObject>> moving_;
    std::vector<DrawEntry> drawList_;
    std::unique_ptr<TSceneUpdater> updater_;
};

// The scene of the program's animation window.
TAnimationScene& AnimationScene();

} // namespace orvek
