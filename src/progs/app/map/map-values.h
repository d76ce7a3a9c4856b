// How the world map reads the numbers and lists of its files: whole integers only (a text with
// anything else in it is no number), and comma or dash separated lists split whole, however long
// they are. Any thread.
#pragma once

#include <string>
#include <vector>

// The text as an integer: optional blanks, an optional sign, digits, optional blanks. False, and
// *out untouched, for null, an empty text or anything else; values beyond int stop at its ends.
bool ReadMapInt(const char *text, int *out);
// The integer of the text, or the fallback when it is no number.
int MapIntOr(const char *text, int fallback);
// Every token between the separators, in order: "a,,b" gives three, "" one empty token, null
// none.
std::vector<std::string> SplitMapList(const char *text, char separator);
