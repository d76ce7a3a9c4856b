// The engine's XML database: the in-memory form of one file of the engine XML shape (arrays of
// nodes of name/value texts), kept in a registry by file name and loaded on first request. The
// core reads its configuration, bitmap, font and model descriptions through it.
// The registry functions may be called from any thread (they share one lock, held through a
// first load). A database itself has no lock: once loaded it may be read from any thread, but
// two threads must not change one database at once, nor free one that another still reads.
#pragma once

#include "korva-types.h"

// Owned copies of both texts (KV_StrDup, so null becomes "").
class EngineDataPair {
  public:
    char *name;
    char *value;

    EngineDataPair();
    EngineDataPair(const EngineDataPair &other);
    EngineDataPair &operator=(const EngineDataPair &other);
    ~EngineDataPair();

    void SetValue(const char *text); // null does nothing
    const char *GetValue() const { return value; }
    void SetInt(int n);
    int GetInt() const;
    void SetFloat(float x);
    float GetFloat() const;
};

class EngineDataNode {
  public:
    char *id; // null for a node without id; also held as the attribute "id"
    EngineDataPair *attributes;
    int num_attributes;

    EngineDataNode();
    ~EngineDataNode();
    EngineDataNode(const EngineDataNode &) = delete;
    EngineDataNode &operator=(const EngineDataNode &) = delete;

    const char *GetAttribute(const char *name) const;
    int GetAttributeCount() const { return num_attributes; }
    // Setting "id" renames the node. A null value leaves an existing attribute unchanged and
    // stores "" for a new one.
    void SetAttribute(const char *name, const char *value);
    bool RemoveAttribute(const char *name);
};

class EngineDataArray {
  public:
    char *id; // may be null for an array loaded from a tag without id
    DynArray<EngineDataNode *> nodes;

    EngineDataArray();
    ~EngineDataArray();
    EngineDataArray(const EngineDataArray &) = delete;
    EngineDataArray &operator=(const EngineDataArray &) = delete;

    EngineDataNode *GetNode(const char *node_id) const; // nodes without id never match
    int GetNodeCount() const { return nodes.Count(); }
    EngineDataNode *GetNodeByIndex(int index) const;
    // The existing node of that id, or a new one at the end; null appends a node without id.
    EngineDataNode *AddNode(const char *node_id);
    void SetValue(const char *node_id, const char *attribute, const char *value);
    bool RemoveNode(const char *node_id);
};

class KV_DataMan {
  public:
    char *file_name;
    DynArray<EngineDataArray *> arrays;
    // Why the last load did not read the file whole (owned; null after a clean load), and the
    // line where that was found (from 1; 0 when no line applies). What loaded is kept.
    char *load_problem;
    int load_problem_line;

    KV_DataMan();
    ~KV_DataMan(); // frees the file name and the list; deleters call Clear first
    KV_DataMan(const KV_DataMan &) = delete;
    KV_DataMan &operator=(const KV_DataMan &) = delete;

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
    int GetArrayCount() const { return arrays.Count(); }
    EngineDataArray *AddArray(const char *array_id);
    bool RemoveArray(const char *array_id);
    int GetArraySize(const char *array_id) const;
    const char *GetValueByIndex(const char *array_id, int node_index, const char *attribute) const;
    const char *GetValue(const char *array_id, const char *node_id, const char *attribute) const;
    void SetValue(const char *array_id, const char *node_id, const char *attribute,
                  const char *value);
    int QueryValue(const char *command);
    int QueryArraySize(const char *command);
};

typedef DynArray<KV_DataMan *> KV_DataManList;

// The core's registry. It is never destroyed, so databases stay valid through the static
// destructors of the whole program.
extern KV_DataManList &kv_dataman_list;

// File names compare without regard to case. Never null: a file that failed to load stays
// registered as an empty database and is not tried again. A null list means the core's registry.
KV_DataMan *KVI_GetDataMan(KV_DataManList *list, const char *file_name);
KV_DataMan *KVI_GetOrCreateDataMan(KV_DataManList *list, const char *file_name);
void KVI_FreeDataMan(KV_DataManList *list, const char *file_name);
const char *KVI_DataManGetValueByIndex(KV_DataManList *list, const char *file_name,
                                       const char *array_id, int node_index, const char *attribute);
const char *KVI_DataManGetValue(KV_DataManList *list, const char *file_name, const char *array_id,
                                const char *node_id, const char *attribute);
int KVI_DataManGetArraySize(KV_DataManList *list, const char *file_name, const char *array_id);
