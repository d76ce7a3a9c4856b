// The framework's XML databases: every data file, profile, score file and text table of the
// program is a DataManDatabase (arrays of nodes of name/value texts; arrays carry attributes too,
// and a node's element text is its attribute "DATA"). DataMan is the registry that loads a file on
// its first request. Files are read as XML (".xml", ".dat", possibly scrambled) or as
// ';'-separated CSV (".csv") and written as XML, optionally scrambled.
// The registry (DataMan) may be used from any thread: screens are preloaded on a loader thread
// while the frame thread goes on, so its lookups, loads and unloads share one lock, held through
// a first load. A database has no lock of its own: two threads must not change one database at
// once. A finished DataManTextBuffer no longer refers to its database and may be written on
// another thread.
#pragma once

#include <cstddef>
#include <functional>
#include <pthread.h>
#include <string>

#include "korva-interface.h"
#include "korva-types.h"

// One attribute: a name and its value, a record stored by value in the attribute lists; the owner
// of the list frees the texts (FreeTexts).
struct DataManPair {
    char *name;
    char *value;

    DataManPair();
    DataManPair(const DataManPair &other); // copies both texts
    DataManPair(const char *name, const char *value);
    ~DataManPair() {} // frees nothing: the list owner does
    DataManPair &operator=(const DataManPair &other) = default; // moves the pointers

    void FreeTexts();
    void SetName(const char *text);  // null does nothing
    void SetValue(const char *text); // null does nothing
    const char *GetValue() const { return value; }
    void SetInt(int n);
    int GetInt() const;
    void SetFloat(float x);
    float GetFloat() const;
};

class DataManNode {
  public:
    DataManNode();
    // A node read from a tag: the id the reader chose (null for none), kept without adding the
    // attribute "id", which the reader appends with the others.
    explicit DataManNode(const char *id);
    ~DataManNode();
    DataManNode(const DataManNode &) = delete;
    DataManNode &operator=(const DataManNode &) = delete;

    const char *GetId() const { return id_; } // null for a node without id (CSV rows)
    const char *GetAttribute(const char *name) const;
    int GetAttributeCount() const { return attributes_.Count(); }
    // By position, in file order; null outside 0..count-1.
    const char *GetAttributeName(int index) const;
    const char *GetAttributeValue(int index) const;
    // Setting "id" renames the node. A null value leaves an existing attribute unchanged.
    void SetAttribute(const char *name, const char *value);
    // One more pair at the end, also when a pair of that name exists (a loaded node keeps every
    // attribute of its tag, and its text after them); a null value stays null.
    void AppendAttribute(const char *name, const char *value);
    void ReserveAttributes(int count) { attributes_.SetCapacity(count); }
    bool RemoveAttribute(const char *name);

  private:
    char *id_; // also held as the attribute "id"; the two are changed together
    DynArray<DataManPair> attributes_;
};

class DataManArray {
  public:
    DataManArray();
    // A copy of id is kept; null makes an array without id (CSV files, tags without id).
    explicit DataManArray(const char *id);
    ~DataManArray();
    DataManArray(const DataManArray &) = delete;
    DataManArray &operator=(const DataManArray &) = delete;

    const char *GetId() const { return id_; }        // may be null
    DataManNode *GetNode(const char *node_id) const; // nodes without id never match
    DataManNode *GetNodeByIndex(int index) const;
    int GetNodeCount() const { return nodes_.Count(); }
    int GetNodeIndex(const char *node_id) const;
    const char *GetValue(const char *node_id, const char *attribute) const;
    const char *GetValueByIndex(int node_index, const char *attribute) const;
    // The existing node of that id, or a new one at the end; null always appends a new node.
    DataManNode *AddNode(const char *node_id);
    // Appends a node made elsewhere (the loader's); the array owns and deletes it.
    void AppendNode(DataManNode *node) { nodes_.Add(node); }
    void SetValue(const char *node_id, const char *attribute, const char *value);
    bool RemoveNode(const char *node_id);
    bool RemoveNodeByIndex(int index);

    // The array's own attributes ("id" has no special meaning here).
    void SetAttribute(const char *name, const char *value);
    const char *GetAttribute(const char *name) const;
    bool RemoveAttribute(const char *name);
    int GetAttributeCount() const { return attributes_.Count(); }
    // By position, in file order; null outside 0..count-1.
    const char *GetAttributeName(int index) const;
    const char *GetAttributeValue(int index) const;

  private:
    char *id_;
    DynArray<DataManPair> attributes_;
    DynArray<DataManNode *> nodes_;
};

// A database's XML text ready for writing; not NUL-terminated.
class DataManTextBuffer {
  public:
    explicit DataManTextBuffer(int initial_size);
    ~DataManTextBuffer();
    DataManTextBuffer(const DataManTextBuffer &) = delete;
    DataManTextBuffer &operator=(const DataManTextBuffer &) = delete;

    // False when memory runs out (the buffer is then marked failed and stays so).
    bool Reserve(int n);
    bool Append(const void *bytes, int length);
    bool AppendText(const char *text);
    // Replaces the contents by their scrambled-file form.
    bool Scramble();
    // Writes the contents to a file-system name as a whole: the old file is replaced only once the
    // new one is complete on disk. False (with a log line) on any failure.
    bool SaveToFile(const char *path) const;

    const char *GetData() const { return data_; }
    int GetLength() const { return length_; }
    bool HasFailed() const { return failed_; }

  private:
    char *data_;
    int length_;
    int capacity_;
    bool failed_;
};

class DataManDatabase {
  public:
    DataManDatabase();
    ~DataManDatabase(); // frees the name and the list; deleters call Clear first
    DataManDatabase(const DataManDatabase &) = delete;
    DataManDatabase &operator=(const DataManDatabase &) = delete;

    // The name the registry finds the database by (null before one is given); Load sets it too.
    const char *GetFileName() const { return file_name_; }
    void SetFileName(const char *file_name);

    // Both loaders append to what the database holds. False when the file cannot be read or its
    // text does not read whole (what was read before the fault stays). A file a script's call
    // names is read on its account (script-keep.h): refused before it is read when its size would
    // pass what is left of the run's total, given up once what it makes would, or when the call
    // is due to end; such a read keeps nothing, and the registry reads the file again when it is
    // next asked for.
    bool Load(const char *path);
    bool LoadXml(const char *path);
    bool LoadCsv(const char *path);
    // Only ".xml" names are written; the file is replaced whole or not at all.
    bool Save(const char *path, bool scramble);
    bool SaveXml(const char *path, bool scramble);
    // What its texts and entries take, as what the game keeps for scripts reckons it.
    size_t KeptBytes() const;
    // New buffer owned by the caller; null when memory runs out. A value whose attribute name
    // could not be read back (a blank, a quote, '=', '/', '<', '>', '&' or a backslash in it,
    // taken in from a damaged file) is left out, with a log line, so the file stays readable.
    DataManTextBuffer *ToXmlText() const;
    void Clear();

    DataManArray *GetArray(const char *array_id) const; // null finds an array without id
    DataManArray *GetArrayByIndex(int index) const;
    int GetArrayCount() const { return arrays_.Count(); }
    DataManArray *AddArray(const char *array_id);
    // Appends an array made elsewhere (the loader's); the database owns and deletes it.
    void AppendArray(DataManArray *array) { arrays_.Add(array); }
    bool RemoveArray(const char *array_id);
    int GetArraySize(const char *array_id) const;
    const char *GetValueByIndex(const char *array_id, int node_index, const char *attribute) const;
    const char *GetValue(const char *array_id, const char *node_id, const char *attribute) const;
    void SetValue(const char *array_id, const char *node_id, const char *attribute,
                  const char *value);

  private:
    friend class DataMan;
    // The one way every file is read, as CSV or as XML.
    bool Read(const char *path, bool csv);

    char *file_name_;
    // The key of the file it was read from (KVFS_FileKey), by which another spelling of that
    // file's name finds it; empty for a database that read no file.
    std::string file_key_;
    DynArray<DataManArray *> arrays_;
    // How many managers keep a pointer to this database (DataMan::HoldDatabase); the registry's
    // count, changed under its lock.
    int holders_;
    // What it held when it was loaded as the player's saved data, counted toward what scripts may
    // make the game keep until it goes (script-keep.h); 0 for any other database.
    size_t saved_bytes_;
    // What the reads a script's call made it do counted toward the run's total, given back when it
    // goes; 0 for the game's own reads.
    size_t read_bytes_;
    // Its last read was refused or given up: it holds nothing of the file.
    bool cut_;
};

// How the shared database helpers reach the ids and the file name these classes keep private.
inline const char *KV_DataIdOf(const DataManNode *node) { return node->GetId(); }
inline const char *KV_DataIdOf(const DataManArray *array) { return array->GetId(); }
inline const char *KV_DataFileNameOf(const DataManDatabase *database) {
    return database->GetFileName();
}
inline void KV_NameDatabase(DataManDatabase *database, const char *file_name) {
    database->SetFileName(file_name);
}

// A file name finds the database registered under it, else the one read from the same file under
// another spelling of its name (letter case, "./", "//", relative or prefixed): one file is kept
// once. GetDatabase never gives null: a file that failed to load is registered
// (empty, or with what was read before the fault) under its name and is not tried again while it
// stays; of those still empty, only the newest few stay (KV_FAILED_LOADS_KEPT), so a caller keeps
// one only for its call, or holds it. LoadDatabase registers only what loaded whole.
// Ownership: the registry owns every database it hands out. A manager that keeps the pointer
// beyond the call (each profile its file, the profile manager the index, the achievement manager
// its definitions, the local score table its file) holds it (HoldDatabase) and lets go of it with
// ReleaseDatabase, which frees the database once its last holder has let go. UnloadDatabase and
// FreeDatabase, the ways anything else drops a database (a script saving it, a screen or a loader
// done with a file it looked up by a name that data or a script gave), leave a held database
// registered and untouched, so no holder's pointer goes stale.
class DataMan {
  public:
    DataMan();
    ~DataMan(); // deletes the databases it still holds
    DataMan(const DataMan &) = delete;
    DataMan &operator=(const DataMan &) = delete;

    DataManDatabase *GetDatabase(const char *file_name);
    DataManDatabase *GetOrCreateDatabase(const char *file_name);
    // The registered database of that name, else the file loaded and registered; null, with
    // nothing registered, when the file cannot be read or does not read whole. For data that must
    // not be mistaken for an empty database (a player's profile).
    DataManDatabase *LoadDatabase(const char *file_name);
    // A player's data in the user folder (a profile, the profile index, the score table): the
    // registered database of that name, else the file read and registered, what it holds counted
    // toward what scripts may make the game keep (script-keep.h) until it goes. Null when there is no
    // such file, and null with *damaged set when the file is there but does not read whole or
    // holds no array at all (the game never writes one without): such a file is moved aside to
    // "<file_name>.bad", logged with the caller's name first, so that the next save cannot replace
    // what it holds.
    DataManDatabase *LoadPlayerDatabase(const char *caller, const char *file_name, bool *damaged);
    // The calling manager keeps the database (see above); null or an unregistered one does
    // nothing.
    void HoldDatabase(DataManDatabase *database);
    // One holder lets go; the last one frees the database. Null or an unregistered one does
    // nothing.
    void ReleaseDatabase(DataManDatabase *database);
    // Frees the database of that name unless a manager holds it; true when one was freed.
    bool UnloadDatabase(const char *file_name);
    // Frees the database unless a manager holds it; true when it was freed. Null or an
    // unregistered one does nothing.
    bool FreeDatabase(DataManDatabase *database);
    // The registered databases, in the order they came: how many, and one (null outside
    // 0 .. count - 1). For tools and tests that look over the registry; a database another
    // thread frees meanwhile is gone.
    int GetDatabaseCount() const;
    DataManDatabase *GetDatabaseByIndex(int index) const;

    const char *GetValueByIndex(const char *file_name, const char *array_id, int node_index,
                                const char *attribute);
    const char *GetValue(const char *file_name, const char *array_id, const char *node_id,
                         const char *attribute);
    int GetArraySize(const char *file_name, const char *array_id);
    DataManArray *GetArray(const char *file_name, const char *array_id);

  private:
    // The index of the database of that name, else of the file it names (whose key, found on
    // the way, goes to *key when asked for); -1 for none.
    int Find(const char *file_name, std::string *key = nullptr) const;
    // As Find, for a lookup that would use the database: one whose read was refused or given up,
    // that nothing was written to and no manager holds, goes, so that the file is read afresh.
    int FindToUse(const char *file_name, std::string *key);
    // Frees the registered database at index, with what it counted as saved data.
    void FreeAt(int index);
    // No manager holds it: a database of a file that did not load may then go.
    static bool IsUnheld(const DataManDatabase *database);

    DynArray<DataManDatabase *> databases_;
    // The registered databases of files that did not load (KV_ForgetFailedLoads).
    DynArray<DataManDatabase *> failed_;
    mutable pthread_mutex_t
        lock_; // recursive, in case a log hook asks for a database during a load
};

// The program's registry. It is never destroyed, so databases stay valid through the static
// destructors of the whole program.
extern DataMan &g_DataMan;

// Reads ';'-separated cells through the file system; used by DataManDatabase::LoadCsv.
class CsvReader {
  public:
    CsvReader();
    ~CsvReader();
    CsvReader(const CsvReader &) = delete;
    CsvReader &operator=(const CsvReader &) = delete;

    // Opens the file and reads the column names of its first line. With give_up, a read asks it
    // every MiB and ends there when it says to stop (GaveUp); may_keep_columns is asked before
    // the column names are kept.
    bool Open(const char *path, bool (*give_up)() = nullptr,
              const std::function<bool(int columns)> &may_keep_columns = nullptr);
    bool GaveUp() const { return gave_up_; }
    // The next cell into buffer (max characters kept, max + 1 bytes needed), or null.
    char *ReadCell(char *buffer, int max);
    bool IsAtEnd() const { return read_position_ >= size_; }
    int GetColumnCount() const { return num_columns_; }
    const char *GetColumnName(int index) const;
    int ReadInt();
    double ReadFloat();
    void Close();

  private:
    // Whether the read should end here: at a MiB's end of the file, when give_up says so.
    bool GiveUpAt(int position);

    int num_columns_;
    char **column_names_;
    KvFileHandle *file_;
    bool (*give_up_)();
    bool gave_up_;
    int cell_separator_;
    int line_separator_;
    int size_;
    int read_position_;
};
