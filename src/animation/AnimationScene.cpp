/*
 * Holds a scene of static entries and moving objects and draws it frame by frame through a view.
 * Adding and moving only change data and flags. Refresh runs the updater, re-prepares the sets
 * whose flag is set, rebuilds the draw list in scene order and then draws that list between
 * BeginFrame and Flip. Parts and objects are held by pointer, so the references handed out stay
 * good while more are added, until Clear.
 */
#include <orvek/animation/AnimationScene.h>

namespace orvek {

ScenePart& AttachedObject::AddPart(PackedColour colour, TRenderMode mode) {
    Parts.push_back(std::make_unique<ScenePart>());
    Parts.back()->Colour = colour;
    Parts.back()->Mode = mode;
    return *Parts.back();
}

void AttachedObject::SetOffset(Point3D offset) {
    Offset = offset;
    Moved = true;
}

ScenePart& MovingObject::AddPart(PackedColour colour, TRenderMode mode) {
    Parts.push_back(std::make_unique<ScenePart>());
    Parts.back()->Colour = colour;
    Parts.back()->Mode = mode;
    return *Parts.back();
}

AttachedObject& MovingObject::Attach(Point3D offset) {
    Attached.push_back(std::make_unique<AttachedObject>());
    Attached.back()->Offset = offset;
    return *Attached.back();
}

void MovingObject::MarkMoved() {
    Moved = true;
    for (auto& attached : Attached)
        attached->Moved = true;
}

void MovingObject::MoveTo(Point3D position) {
    Position = position;
    MarkMoved();
}

void MovingObject::SetVisible(bool visible) {
    // Refresh skips a hidden object but still drops its Moved flag, so a move made while hidden
    // would be lost. Marking it again here gets it prepared at its current position.
    if (visible && !Visible) MarkMoved();
    Visible = visible;
}

StaticEntry& Scene::AddStatic(TRenderMode mode) {
    static_.push_back(std::make_unique<StaticEntry>());
    static_.back()->Mode = mode;
    return *static_.back();
}

MovingObject& Scene::AddMoving() {
    moving_.push_back(std::make_unique<MovingObject>());
    return *moving_.back();
}

void Scene::Clear() {
    // The draw list points into the sets owned by the two lists below, so it is emptied with them.
    drawList_.clear();
    static_.clear();
    moving_.clear();
    updater_.reset();
    StartView.reset();
}

void Scene::AddParts(TGMP& view, std::vector<std::unique_ptr<ScenePart>>& parts, Point3D position,
                               bool prepare) {
    for (auto& part : parts) {
        if (prepare) {
            part->Set.Position = position;
            view.SetObjectColour(part->Set, part->Colour);
            view.RenderMode = part->Mode;
            view.PrepareObject(part->Set);
        }
        drawList_.push_back(DrawEntry{&part->Set, part->Colour, part->Mode});
    }
}

// Prepared polygons are kept in camera space. After a change of camera or light, `refreshAll` must
// be true, or unmoved sets are drawn as seen before the change.
void Scene::Refresh(TGMP& view, bool refreshAll) {
    // Runs first, so that what the updater moves shows in this same frame.
    if (updater_) updater_->BeforeFrame(*this);
    drawList_.clear();
    for (auto& entry : static_) {
        if (entry->Changed || refreshAll) {
            // Prepared in its own mode, so that the lit modes find their polygons lit.
            view.RenderMode = entry->Mode;
            view.PrepareObject(entry->Set);
            entry->Changed = false;
        }
        drawList_.push_back(DrawEntry{&entry->Set, StaticEntry::Gray, entry->Mode});
    }
    for (auto& object : moving_) {
        if (!object->Visible) continue;
        AddParts(view, object->Parts, object->Position, object->Moved || refreshAll);
        for (auto& attached : object->Attached) {
            const Point3D at{object->Position.X + attached->Offset.X,
                              object->Position.Y + attached->Offset.Y,
                              object->Position.Z + attached->Offset.Z};
            AddParts(view, attached->Parts, at, attached->Moved || refreshAll);
            attached->Moved = false;
        }
    }
    for (auto& object : moving_)
        object->Moved = false;

    view.BeginFrame();
    for (const DrawEntry& entry : drawList_) {
        view.SetObjectColour(*entry.Set, entry.Colour);
        // The view has a single mode and preparing has changed it, so each entry sets its own
        // again.
        view.RenderMode = entry.Mode;
        view.DrawObject(*entry.Set, true);
    }
    view.Flip();
}

Scene& AnimationScene() {
    if (Scene* current = Scene::Current()) return *current;
    static auto* made = new Scene(); // for a program without a root of its own
    return *made;
}

} // namespace orvek
