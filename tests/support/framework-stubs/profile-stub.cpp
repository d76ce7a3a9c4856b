// Stands in for a profile: its values live in memory, keyed by category, value name and attribute.
#include <map>
#include <string>
#include <tuple>

#include "framework-stubs.h"
#include "managers/profile.h"

namespace {

// The profile's address is part of the key, so two profiles can hold different texts under the
// same names.
typedef std::tuple<const Profile *, std::string, std::string, std::string> ValueKey;
std::map<ValueKey, std::string> values;

FrameworkStubs::ResetHook reset([] { values.clear(); });

// Null turns into "", so a null category or attribute finds the same value as an empty one.
std::string Text(const char *text) { return text ? text : ""; }

} // namespace

const char *Profile::GetValue(const char *category, const char *value_name,
                              const char *attribute) const {
    if (!value_name)
        return nullptr;
    auto found = values.find(ValueKey(this, Text(category), value_name, Text(attribute)));
    // The pointer leads into the stored string: setting that value again or a reset ends its use.
    return found == values.end() ? nullptr : found->second.c_str();
}

void Profile::SetValue(const char *category, const char *value_name, const char *attribute,
                       const char *text) {
    // A null text leaves the earlier value in place.
    if (value_name && text)
        values[ValueKey(this, Text(category), value_name, Text(attribute))] = text;
}
