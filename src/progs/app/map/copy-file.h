// A whole-file copy through the engine's file interface, block by block, for the developer's
// cell dialog (a new level from its terrain's template). Any thread that may use kv->OpenFile.
#pragma once

// Copies source to destination (prefixed names, res:// searched along the search paths). True
// only when every byte was read, written and the destination closed cleanly; otherwise the
// destination is deleted (no partial file stays), a warning is logged or popped up, and false.
bool KV_CopyFile(const char *source, const char *destination);
