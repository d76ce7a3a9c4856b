// Game Center has no counterpart on this platform: it is never present, the "GameCenter"
// extension answers nothing for every sub-command, and its result events (19 to 22) never
// arrive. What remains are the helpers that form and strip the product's identifiers and copy
// service texts into the core's fixed buffers. Any thread.
#pragma once

#include <string>

// Limits of the text copies, in bytes (see GameCenterCopyText).
const int GC_PLAYER_TEXT_LIMIT = 127; // player id and alias; the core's buffers hold 128
const int GC_ACHIEVEMENT_ID_LIMIT = 255;
const int GC_CATEGORY_LIMIT = 511;

bool GameCenterIsPresent();
bool GameCenterIsAuthenticated();

// The answer to kv->CallExtension("GameCenter", parameter): null, as there is no service.
const char *GameCenterExtension(const char *parameter);

// The prefix of the product's identifiers: the product value "game_center_id", else the
// program's id; empty when there is neither.
std::string GameCenterPrefix(const char *product_value, const char *program_id);
// The prefix taken from the running core's configuration and program record.
std::string GameCenterCurrentPrefix();

// "prefix.name", or the name alone when the prefix is empty.
std::string GameCenterIdentifier(const std::string &prefix, const char *name);
// The identifier after "prefix." when it begins with that, else the identifier unchanged.
const char *GameCenterStripPrefix(const std::string &prefix, const char *identifier);

// Copies a UTF-8 text into out, which holds at least `limit` bytes: a text of up to limit - 1
// bytes whole, a longer one cut to at most limit - 2 bytes (never inside a character). Always
// terminated; null copies as "". Returns the bytes copied.
int GameCenterCopyText(char *out, int limit, const char *text);
