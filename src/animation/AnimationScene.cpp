#include <orvek/animation/AnimationScene.h>

namespace orvek {

TScenePart& TAttachedObject::AddPart(TColour colour, TRenderMode mode) {
    Parts.push_back(std::make_unique<TScenePart>());
    Parts.back()->Colour = colour;
    Parts.back()->Mode = mode;
    return *Parts.back();
}

void TAttachedObject::SetOffset(TPoint3D offset) {
    Offset = offset;
    Moved = true;
}

TScenePart& TMovingObject::AddPart(TColour colour, TRenderMode mode) {
    Parts.push_back(std::make_unique<TScenePart>());
    Parts.back()->Colour = colour;
    Parts.back()->Mode = mode;
    return *Parts.back();
}

TAttachedObject& TMovingObject::Attach(TPoint3D offset) {
    Attached.push_back(std::make_unique<TAttachedObject>());
    Attached.back()->Offset = offset;
    return *Attached.back();
}

void TMovingObject::MarkMoved() {
    Moved = true;
    for (auto& attached : Attached)
        attached->Moved = true;
}

void TMovingObject::MoveTo(TPoint3D position) {
    Position = position;
    MarkMoved();
}

void TMovingObject::SetVisible(bool visible) {
    if (visible && !Visible) MarkMoved();
    Visible = visible;
}

TStaticEntry& TAnimationScene::AddStatic(TRenderMode mode) {
    static_.push_back(std::make_unique<TStaticEntry>());
    static_.back()->Mode = mode;
    return *static_.back();
}

TMovingObject& TAnimationScene::AddMoving() {
    moving_.push_back(std::make_unique<TMovingObject>());
    return *moving_.back();
}

void TAnimationScene::Clear() {
    drawList_.clear();
    static_.clear();
    moving_.clear();
    updater_.reset();
    StartView.reset();
}

void TAnimationScene::AddParts(TGMP& view, std::vector<std::unique_ptr<TScenePart>>& parts, TPoint3D position,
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

void TAnimationScene::Refresh(TGMP& view, bool refreshAll) {
    if (updater_) updater_->BeforeFrame(*this);
    drawList_.clear();
    for (auto& entry : static_) {
        if (entry->Changed || refreshAll) {
            // Prepared in its own mode, so that the lit modes find their polygons lit.
            view.RenderMode = entry->Mode;
            view.PrepareObject(entry->Set);
            entry->Changed = false;
        }
        drawList_.push_back(DrawEntry{&entry->Set, TStaticEntry::Gray, entry->Mode});
    }
    for (auto& object : moving_) {
        if (!object->Visible) continue;
        AddParts(view, object->Parts, object->Position, object->Moved || refreshAll);
        for (auto& attached : object->Attached) {
            const TPoint3D at{object->Position.X + attached->Offset.X,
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
        view.RenderMode = entry.Mode;
        view.DrawObject(*entry.Set, true);
    }
    view.Flip();
}

TAnimationScene& AnimationScene() {
    if (TAnimationScene* current = TAnimationScene::Current()) return *current;
    static auto* made = new TAnimationScene(); // for a program without a root of its own
    return *made;
}

} // namespace orvek
