// Where the developer's editors save. Actor files and levels go below res://data/ of the tree the
// game runs from; in developer mode a file there wins over the member of data.pak with the same
// name (the package opener yields to it), so what was saved is what the editors, the previews and
// the game read next. The folders of a saved file are made first: the tree holds only the package
// until something is saved. Frame thread.
#pragma once

#include "korva-string.h"

namespace EditorFiles {

// Makes the folders of a prefixed file name ("res://data/levels/a.xml") that do not exist yet;
// names without a prefix (found through the search paths) are left alone. False when a folder
// could not be made.
bool MakeFolderFor(const char *path);

// The file ActorShape::Save writes for an actor file name.
OwnedString ActorFilePath(const char *file_name);

} // namespace EditorFiles
