/*
 * Keeps one loaded thumbnail beside the file name it came from. Draw compares names, and a
 * different one deletes the old thumbnail before the next is loaded.
 */
#include "meta/level-preview.h"

#include "physics/world-preview.h"

void LevelPreview::Draw(const char *level_file, float cx, float cy, float width, float height) {
    if (level_file == nullptr || level_file[0] == 0)
        return;
    if (preview_ == nullptr || !file_.Equals(level_file)) {
        Clear();
        preview_ = new WorldPreview();
        preview_->Load(level_file);
        file_ = level_file;
    }
    preview_->Draw(Vector2(cx, cy), width, height);
}

void LevelPreview::Clear() {
    delete preview_;
    preview_ = nullptr;
    file_ = OwnedString();
}
