// The engine's XML database: the in-memory form of one file of the engine XML shape (arrays of
// nodes of name/value texts), kept in a registry by file name and loaded on first request. The
// core reads its configuration, bitmap, font and model descriptions through it.
// The registry functions may be called from any thread (they share one lock, held through a
// first load). A database itself has no lock: once loaded it may be read from any thread, but
// two threads must not change one database at once, nor free one that another still reads.
#pragma once

#include <string>

#include "korva-types.h"

// Owned copies of both texts (KV_StrDup, so null becomes ""). A node holds its pairs in one
// block, so a pair moves by handing its texts over.
class EngineDataPair {
  public:
    EngineDataPair();
    EngineDataPair(const EngineDataPair &other);
    EngineDataPair &operator=(const EngineDataPair &other);
    EngineDataPair &operator=(EngineDataPair &&other); // takes the texts; other is left empty
    ~EngineDataPair();

    const char *GetName() const { return name_; }
    // Both texts replaced by copies.
    void Set(const char *name, const char *value);
    void SetValue(const char *text); // null does nothing
    const char *GetValue() const { return value_; }
    void SetInt(int n);
    int GetInt() const;
    void SetFloat(float x);
    float GetFloat() const;

  private:
    char *name_;
    char *value_;
};

// The id is kept beside the attributes, as the attribute "id" holds it, so that lookups by id
// need no search through the pairs; the two are changed together.
class EngineDataNode {
  public:
    EngineDataNode();
    // A node read from a tag: every attribute in order, and the id the reader chose (which may
    // differ in letter case from the attribute's name, so it is given apart); null for none.
    EngineDataNode(const char *id, const char *const *names, const char *const *values, int count);
    ~EngineDataNode();
    EngineDataNode(const EngineDataNode &) = delete;
    EngineDataNode &operator=(const EngineDataNode &) = delete;

    const char *GetId() const { return id_; } // null for a node without id
    const char *GetAttribute(const char *name) const;
    int GetAttributeCount() const { return num_attributes_; }
    // The index-th pair in file order; null outside 0..GetAttributeCount() - 1.
    const EngineDataPair *GetAttributeAt(int index) const;
    // Setting "id" renames the node. A null value leaves an existing attribute unchanged and
    // stores "" for a new one.
    void SetAttribute(const char *name, const char *value);
    // One more pair at the end, also when a pair of that name exists (a loaded node keeps every
    // attribute of its tag, and its text after them).
    void AppendAttribute(const char *name, const char *value);
    bool RemoveAttribute(const char *name);

  private:
    char *id_;
    EngineDataPair *attributes_;
    int num_attributes_;
};

class EngineDataArray {
  public:
    EngineDataArray();
    // A copy of id is kept; null makes an array without id (loaded from a tag without one).
    explicit EngineDataArray(const char *id);
    ~EngineDataArray();
    EngineDataArray(const EngineDataArray &) = delete;
    EngineDataArray &operator=(const EngineDataArray &) = delete;

    const char *GetId() const { return id_; }           // may be null
    EngineDataNode *GetNode(const char *node_id) const; // nodes without id never match
    int GetNodeCount() const { return nodes_.Count(); }
    EngineDataNode *GetNodeByIndex(int index) const;
    // The existing node of that id, or a new one at the end; null appends a node without id.
    EngineDataNode *AddNode(const char *node_id);
    // Appends a node made elsewhere (the loader's); the array owns and deletes it.
    void AppendNode(EngineDataNode *node);
    void SetValue(const char *node_id, const char *attribute, const char *value);
    bool RemoveNode(const char *node_id);

  private:
    char *id_;
    DynArray<EngineDataNode *> nodes_;
};

class KV_DataMan {
  public:
    KV_DataMan();
    ~KV_DataMan(); // frees the file name and the list; deleters call Clear first
    KV_DataMan(const KV_DataMan &) = delete;
    KV_DataMan &operator=(const KV_DataMan &) = delete;

    const char *GetFileName() const { return file_name_; }
    // The name the registry finds the database by; Load sets it too.
    void SetFileName(const char *file_name);
    // The key of the file the registry read it from (KVFS_ResourceKey): another spelling of that
    // file's name finds it. Empty for a database no file stood behind when it was registered.
    const std::string &GetFileKey() const { return file_key_; }
    void SetFileKey(const std::string &key) { file_key_ = key; }
    // Why the last load did not read the file whole (null after a clean load), and the line
    // where that was found (from 1; 0 when no line applies). What loaded is kept.
    const char *GetLoadProblem() const { return load_problem_; }
    int GetLoadProblemLine() const { return load_problem_line_; }

    // Appends what it reads; a failed load leaves the database as it was, under the new name.
    bool Load(const char *path);
    bool LoadXml(const char *path);
    // Writes a host file (no virtual file system): the whole file replaces the old one or
    // nothing changes.
    bool Save(const char *path);
    bool SaveXml(const char *path);
    void Clear();

    // The text the engine writer produces for this database (malloc'ed, NUL-terminated, owned by
    // the caller); null when memory runs out. length receives the byte count.
    char *ToXmlText(int *length) const;

    EngineDataArray *GetArray(const char *array_id) const; // null finds an array without id
    EngineDataArray *GetArrayByIndex(int index) const;
    int GetArrayCount() const { return arrays_.Count(); }
    EngineDataArray *AddArray(const char *array_id);
    // Appends an array made elsewhere (the loader's); the database owns and deletes it.
    void AppendArray(EngineDataArray *array);
    bool RemoveArray(const char *array_id);
    int GetArraySize(const char *array_id) const;
    const char *GetValueByIndex(const char *array_id, int node_index, const char *attribute) const;
    const char *GetValue(const char *array_id, const char *node_id, const char *attribute) const;
    void SetValue(const char *array_id, const char *node_id, const char *attribute,
                  const char *value);
    int QueryValue(const char *command);
    int QueryArraySize(const char *command);

  private:
    void KeepLoadProblem(const char *problem, int line);

    char *file_name_;
    std::string file_key_;
    DynArray<EngineDataArray *> arrays_;
    char *load_problem_; // owned
    int load_problem_line_;
};

// How the shared database helpers reach the ids and the file name these classes keep private.
inline const char *KV_DataIdOf(const EngineDataNode *node) { return node->GetId(); }
inline const char *KV_DataIdOf(const EngineDataArray *array) { return array->GetId(); }
inline const char *KV_DataFileNameOf(const KV_DataMan *database) { return database->GetFileName(); }
inline void KV_NameDatabase(KV_DataMan *database, const char *file_name) {
    database->SetFileName(file_name);
}

typedef DynArray<KV_DataMan *> KV_DataManList;

// The core's registry. It is never destroyed, so databases stay valid through the static
// destructors of the whole program.
extern KV_DataManList &kv_dataman_list;

// A database is found by its name as registered, else by the key of the file the name reads (so
// one file is kept once however its name is spelled: letter case, "./", "//"); one that no file
// stood behind when it was registered is found by its name in any letter case. Never null: a
// file that failed to load stays registered as an empty database and is not tried again. A null
// list means the core's registry.
KV_DataMan *KVI_GetDataMan(KV_DataManList *list, const char *file_name);
KV_DataMan *KVI_GetOrCreateDataMan(KV_DataManList *list, const char *file_name);
void KVI_FreeDataMan(KV_DataManList *list, const char *file_name);
const char *KVI_DataManGetValueByIndex(KV_DataManList *list, const char *file_name,
                                       const char *array_id, int node_index, const char *attribute);
const char *KVI_DataManGetValue(KV_DataManList *list, const char *file_name, const char *array_id,
                                const char *node_id, const char *attribute);
int KVI_DataManGetArraySize(KV_DataManList *list, const char *file_name, const char *array_id);
