// The actor file: a framework XML database with an "info" array of named values and one geometry
// array ("circle", "polygon", "chain"; "rectangle" is read only). ActorShape::Load and
// ActorShape::Save read and write it; the text is built here so that a save writes it whole.
// Frame thread only.
#pragma once

#include <string>

class ActorShape;

namespace ActorFile {

// The actor file text of a shape with a material, byte for byte as the object editor writes it.
std::string BuildText(const ActorShape &shape);

// The editor palette group a file name suggests when the file names none.
const char *CategoryFromFileName(const char *file_name);

} // namespace ActorFile
