// Query strings for the program's web services (news, analytics): values are percent-encoded so
// that a blank cannot break the request line and an "&" or "=" cannot add pairs. Any thread.
#pragma once

#include <string>

// Letters, digits and "-._~/" stay; every other byte becomes %XX (upper-case hex). Null gives "".
std::string UrlEncode(const char *text);

// Appends "&" (unless the query is empty or ends with "?" or "&"), the key as given, "=" and the
// encoded value.
void AppendQueryPair(std::string *query, const char *key, const char *value);
