// The UI-file lines components write of themselves. The writer collects a whole UI file in
// memory, so the UI set's exporter can save it in one piece; lines are never cut, and every text
// that goes inside Lua string quotes is escaped so that it cannot end the string early. Frame
// thread.
#pragma once

#include <vector>

#include "korva-string.h"

class UIComp;

class UIExportWriter {
  public:
    UIExportWriter() = default;
    UIExportWriter(const UIExportWriter &) = delete;
    UIExportWriter &operator=(const UIExportWriter &) = delete;

    // Appends the formatted text whole, whatever its length.
    void Printf(const char *format, ...) KV_PRINTF_FORMAT(2, 3);
    // SetProperty ("<property>", "<text>");\n with the text escaped for a Lua string.
    void PropertyText(const char *property, const char *text);

    // A whole UI set: the components in list order, each followed by an empty line. The file is
    // run from the top, so a parent must exist before a line names it: a child listed before its
    // parent is created without it, and the line that links the two follows the parent's lines.
    void WriteComps(UIComp *const *comps, int count);
    // Asked by a component's export for its parent line: true when the line waits for the parent
    // (it is written by WriteComps), false when it is to be written in place.
    bool DefersParentLine(const UIComp *comp);

    // Set once any line could not be stored; the text is then incomplete and must not be saved.
    bool Failed() const { return failed_; }
    const char *Text() const { return buffer_.Data(); }
    int Length() const { return buffer_.Length(); }

  private:
    int IndexOf(const UIComp *comp) const;
    // Whether a property path "<name>:parent" of the set reaches the component.
    bool CanBeAddressed(const UIComp *comp) const;
    void WriteParentLinks(int written);

    ByteBuffer buffer_;
    bool failed_ = false;
    // While WriteComps runs: the list, the index of the component being written, and the
    // children whose parent lines wait.
    UIComp *const *comps_ = nullptr;
    int comp_count_ = 0;
    int current_ = -1;
    std::vector<const UIComp *> waiting_;
};

// What an export compares a component with: its template, or, for a component without one, a
// default-constructed component of its kind (so only what differs from the defaults is written).
class UIExportReference {
  public:
    explicit UIExportReference(const UIComp *comp);
    ~UIExportReference();
    UIExportReference(const UIExportReference &) = delete;
    UIExportReference &operator=(const UIExportReference &) = delete;

    const UIComp &Get() const { return *reference_; }
    // The reference is always of the component's own kind.
    template <class Kind> const Kind &As() const { return static_cast<const Kind &>(*reference_); }

  private:
    const UIComp *reference_;
    UIComp *own_;
};
