// One player profile: a framework database of categories (arrays) of named values (nodes) with
// attributes, kept in "user://profiles/<n>.xml". Frame thread; saving may run on its own thread.
#pragma once

class Profile {
  public:
    // The attribute of the named value in the category; null when anything is missing.
    const char *GetValue(const char *category, const char *value_name,
                         const char *attribute) const;
    // Stores the text when it differs from the stored one.
    void SetValue(const char *category, const char *value_name, const char *attribute,
                  const char *text);
};
