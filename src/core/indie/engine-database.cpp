/*
 * Keeps small text databases in memory: arrays of nodes, where a node is a list of name and value
 * texts, loaded from .xml files, edited by id and written back. Loading runs from Load through
 * LoadXml into the shared reading walk, which calls EngineLoadBuilder to hang arrays and nodes
 * into the database as they are met. Saving builds the complete text in ToXmlText before a file is
 * touched. The last part is a registry that turns a file name into one shared database, loading it
 * on first request. Its lock covers finding, making and freeing a database, not the reading or
 * editing of one already handed out.
 */
#include "engine-database.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <strings.h>
#include <utility>

#include "atomic-file.h"
#include "file-system.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "xml-database.h"
#include "xml-reader.h"

// Messages go through the log services once the interface table exists; before that the reader
// prints its own reports and the database stays quiet.
#define KV_DB_POPUP(...)                                                                           \
    do {                                                                                           \
        if (kv != nullptr && kv->Popup != nullptr)                                                 \
            kv->Popup(1, __VA_ARGS__);                                                             \
    } while (0)

static void ReplaceText(char **slot, const char *text) { KV_ReplaceOwnedText(slot, text); }

// ---------------------------------------------------------------------------------------------
// EngineDataPair

EngineDataPair::EngineDataPair() : name_(nullptr), value_(nullptr) {}

EngineDataPair::EngineDataPair(const EngineDataPair &other)
    : name_(KV_StrDup(other.name_)), value_(KV_StrDup(other.value_)) {}

EngineDataPair &EngineDataPair::operator=(const EngineDataPair &other) {
    if (this != &other) {
        ReplaceText(&name_, other.name_);
        ReplaceText(&value_, other.value_);
    }
    return *this;
}

// Takes over the other pair's texts instead of copying them. The source is left with null
// pointers, so its destructor cannot free the same texts again; AppendAttribute and
// RemoveAttribute depend on this. Without the self test a pair assigned to itself would lose both
// texts.
EngineDataPair &EngineDataPair::operator=(EngineDataPair &&other) {
    if (this != &other) {
        KV_Free(name_);
        KV_Free(value_);
        name_ = other.name_;
        value_ = other.value_;
        other.name_ = nullptr;
        other.value_ = nullptr;
    }
    return *this;
}

EngineDataPair::~EngineDataPair() {
    KV_Free(name_);
    KV_Free(value_);
}

void EngineDataPair::Set(const char *name, const char *value) {
    ReplaceText(&name_, name);
    ReplaceText(&value_, value);
}

// Null leaves the current value in place; an empty text replaces it.
void EngineDataPair::SetValue(const char *text) {
    if (text != nullptr)
        ReplaceText(&value_, text);
}

// The longest int, -2147483648, takes 11 characters and the terminator, well within the buffer.
void EngineDataPair::SetInt(int n) {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%d", n);
    SetValue(buffer);
}

// Numbers beyond the int range stop at its ends rather than wrap.
int EngineDataPair::GetInt() const { return KV_StrToInt(value_, 0); }

// %g keeps six significant digits, so a value can change on its way through the text: 1234567 is
// stored as 1.23457e+06 and GetFloat then returns 1234570.
void EngineDataPair::SetFloat(float x) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%g", (double)x);
    SetValue(buffer);
}

// A missing value and a text that does not start with a number both give 0, so a caller cannot
// tell them from a stored zero.
float EngineDataPair::GetFloat() const { return value_ != nullptr ? (float)atof(value_) : 0.0f; }

// ---------------------------------------------------------------------------------------------
// EngineDataNode

EngineDataNode::EngineDataNode() : id_(nullptr), attributes_(nullptr), num_attributes_(0) {}

// Copies the names and values, so the caller's arrays may go away afterwards. A zero or negative
// count makes a node without attributes. The id is held apart from the list: an "id" entry among
// the names is stored as an ordinary pair as well.
EngineDataNode::EngineDataNode(const char *id, const char *const *names, const char *const *values,
                               int count)
    : id_(id != nullptr ? KV_StrDup(id) : nullptr), attributes_(nullptr), num_attributes_(0) {
    attributes_ = count > 0 ? new EngineDataPair[count] : nullptr;
    for (int i = 0; i < count; i++)
        attributes_[i].Set(names[i], values[i]);
    num_attributes_ = count > 0 ? count : 0;
}

EngineDataNode::~EngineDataNode() {
    KV_Free(id_);
    delete[] attributes_;
}

// The first pair with the name wins. AppendAttribute can add a second one of the same name, which
// stays hidden until the first is removed.
const char *EngineDataNode::GetAttribute(const char *name) const {
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < num_attributes_; i++) {
        if (KV_StrEqual(attributes_[i].GetName(), name))
            return attributes_[i].GetValue();
    }
    return nullptr;
}

const EngineDataPair *EngineDataNode::GetAttributeAt(int index) const {
    return index >= 0 && index < num_attributes_ ? &attributes_[index] : nullptr;
}

// Changes the first pair of that name or appends a new one.
void EngineDataNode::SetAttribute(const char *name, const char *value) {
    if (name == nullptr)
        return;
    // There is no return after this: the id is held both in id_ and as a pair, and going on to the
    // loop updates the pair too, so lookups by id and the saved file agree.
    if (strcmp(name, "id") == 0)
        ReplaceText(&id_, value);
    for (int i = 0; i < num_attributes_; i++) {
        if (KV_StrEqual(attributes_[i].GetName(), name)) {
            attributes_[i].SetValue(value);
            return;
        }
    }
    AppendAttribute(name, value);
}

// Adds the pair without looking for an existing one of that name. The list grows by exactly one
// slot per call, and if the memory cannot be had the node stays as it was.
void EngineDataNode::AppendAttribute(const char *name, const char *value) {
    EngineDataPair *grown = new (std::nothrow) EngineDataPair[num_attributes_ + 1];
    if (grown == nullptr)
        return;
    // Moving hands the texts to the new array and leaves nulls behind, so deleting the old array
    // frees none of them.
    for (int i = 0; i < num_attributes_; i++)
        grown[i] = std::move(attributes_[i]);
    grown[num_attributes_].Set(name, value);
    delete[] attributes_;
    attributes_ = grown;
    num_attributes_++;
}

// Removes the first pair of that name and keeps the order of the rest. The id_ text is not
// touched, even when the name is "id".
bool EngineDataNode::RemoveAttribute(const char *name) {
    if (name == nullptr)
        return false;
    for (int i = 0; i < num_attributes_; i++) {
        if (!KV_StrEqual(attributes_[i].GetName(), name))
            continue;
        // Closes the gap from the left. With pairs a, b, c, d and b removed, c moves to slot 1 and
        // d to slot 2, leaving slot 3 to be emptied.
        for (int j = i; j < num_attributes_ - 1; j++)
            attributes_[j] = std::move(attributes_[j + 1]);
        // When the removed pair is the last one, the loop above moves nothing, and this assignment
        // is what frees its texts. The array keeps its size; the next append allocates a new one
        // from the reduced count.
        attributes_[num_attributes_ - 1] = EngineDataPair();
        num_attributes_--;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// EngineDataArray

EngineDataArray::EngineDataArray() : id_(nullptr) {}

// A null id stays null, which ToXmlText tells apart from an empty one.
EngineDataArray::EngineDataArray(const char *id) : id_(id != nullptr ? KV_StrDup(id) : nullptr) {}

EngineDataArray::~EngineDataArray() {
    KV_Free(id_);
    nodes_.DeleteAll();
}

EngineDataNode *EngineDataArray::GetNode(const char *node_id) const {
    return KV_DataItemAt(nodes_, KV_FindDataById(nodes_, node_id));
}

EngineDataNode *EngineDataArray::GetNodeByIndex(int index) const {
    return KV_DataItemAt(nodes_, index);
}

EngineDataNode *EngineDataArray::AddNode(const char *node_id) {
    return KV_AddDataNode(nodes_, node_id);
}

void EngineDataArray::AppendNode(EngineDataNode *node) { nodes_.Add(node); }

// The null test comes before AddNode, so a call without a node id cannot leave a new node behind.
void EngineDataArray::SetValue(const char *node_id, const char *attribute, const char *value) {
    if (node_id == nullptr)
        return;
    AddNode(node_id)->SetAttribute(attribute, value);
}

bool EngineDataArray::RemoveNode(const char *node_id) {
    return KV_DeleteDataItem(nodes_, KV_FindDataById(nodes_, node_id));
}

// ---------------------------------------------------------------------------------------------
// KV_DataMan

KV_DataMan::KV_DataMan() : file_name_(nullptr), load_problem_(nullptr), load_problem_line_(0) {}

KV_DataMan::~KV_DataMan() {
    KV_Free(file_name_);
    KV_Free(load_problem_);
}

void KV_DataMan::SetFileName(const char *file_name) { ReplaceText(&file_name_, file_name); }

// Replaces the problem kept from an earlier load. LoadXml calls it after success as well, so a
// null problem clears the old text and sets the line to 0. The text is copied because the reader
// it comes from is local to LoadXml.
void KV_DataMan::KeepLoadProblem(const char *problem, int line) {
    KV_Free(load_problem_);
    load_problem_ = problem != nullptr ? KV_StrDup(problem) : nullptr;
    load_problem_line_ = problem != nullptr ? line : 0;
}

static bool HasXmlEnding(const char *path) { return KV_HasFileEnding(path, ".xml"); }

// The name is recorded before the checks, so a database whose load is refused or fails still
// carries the name it was asked for. Arrays already present are not cleared first; newly read ones
// are added behind them.
bool KV_DataMan::Load(const char *path) {
    SetFileName(path);
    // At least four characters are needed, the length of ".xml" alone.
    if (path == nullptr || strlen(path) <= 3)
        return false;
    if (HasXmlEnding(path))
        return LoadXml(path);
    KV_DB_POPUP("Unknown database file type '%s'.\nSupported formats are: .xml", path);
    return false;
}

namespace {

// Makes the engine's objects for the shared loading walk; attributes of array tags other than
// the id are not kept.
struct EngineLoadBuilder {
    // The database being filled; the builder does not own it.
    KV_DataMan *database;

    // The array joins the database before its nodes are read, so what was read before a problem
    // stays available.
    EngineDataArray *AddLoadedArray(const char *id) {
        EngineDataArray *array = new EngineDataArray(id);
        database->AppendArray(array);
        return array;
    }
    void SetLoadedArrayAttribute(EngineDataArray *, const char *, const char *) {}
    EngineDataNode *AddLoadedNode(EngineDataArray *array, const char *id,
                                  const KV_XMLElement *element) {
        EngineDataNode *node = new EngineDataNode(
            id, element->attribute_names, element->attribute_values, element->num_attributes);
        array->AppendNode(node);
        return node;
    }
    // Text inside a node becomes a pair named DATA behind the element's own attributes. A node
    // with id a and the text hi is therefore saved as <node id="a" DATA="hi" />, as an attribute
    // and no longer as inner text.
    void AddLoadedNodeText(EngineDataNode *node, const char *text) {
        node->AppendAttribute("DATA", text);
    }
};

const KV_XMLDatabaseRules kEngineLoadRules = {true, true, ""};

} // namespace

// True means that the file could be opened. A problem met later in the walk does not change the
// result; it is kept with its line for the caller to ask for.
bool KV_DataMan::LoadXml(const char *path) {
    KV_XMLReader reader;
    if (!reader.Open(path, kv == nullptr)) {
        KeepLoadProblem(reader.GetProblem(), reader.GetProblemLine());
        KV_DB_POPUP("KV_XML Array File '%s' not found!", file_name_ != nullptr ? file_name_ : path);
        return false;
    }
    int array_count = 0;
    int node_count = 0;
    EngineLoadBuilder builder = {this};
    KV_ReadXMLDatabase(reader, builder, kEngineLoadRules, path, &array_count, &node_count);
    KeepLoadProblem(reader.GetProblem(), reader.GetProblemLine());
    if (kv != nullptr && kv->Print != nullptr)
        kv->Print("%d Arrays loaded with total %d nodes.", array_count, node_count);
    return true;
}

// Unlike Load, this leaves the database's own file name unchanged, so a copy can be written
// elsewhere.
bool KV_DataMan::Save(const char *path) {
    if (path == nullptr || strlen(path) <= 3)
        return false;
    if (HasXmlEnding(path))
        return SaveXml(path);
    KV_DB_POPUP("Unknown database file type '%s'.\nSupported formats are: .xml", path);
    return false;
}

static bool AppendText(ByteBuffer &out, const char *text) {
    return out.Append(text, (int)strlen(text));
}

// The buffer grows by doubling: reserving the exact size for every value copied the whole text
// once per value, quadratic in the file's size.
static bool AppendEscaped(ByteBuffer &out, const char *value) {
    // The first pass has no output and just measures; the second writes into the space reserved
    // for that length.
    size_t n = KV_XMLEscapeValue(value, false, nullptr);
    // Keeps the total below 1 GiB so that the lengths fit an int. Testing n alone first also keeps
    // the sum from wrapping where size_t has 32 bits.
    if (n > 0x3fffffff || (size_t)out.Length() + n > 0x3fffffff)
        return false;
    char *tail = out.Extend((int)n);
    if (tail == nullptr)
        return false;
    KV_XMLEscapeValue(value, false, tail);
    // Writes one byte past the n requested, so it relies on Extend leaving room for a terminator.
    tail[n] = 0;
    return true;
}

// Once an append fails, ok turns false, the remaining steps are skipped and the result is null
// rather than a partial text. On success the caller owns the text and releases it with free, as
// SaveXml does; length may be null.
char *KV_DataMan::ToXmlText(int *length) const {
    ByteBuffer out;
    bool ok = AppendText(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");
    for (int a = 0; ok && a < arrays_.Count(); a++) {
        const EngineDataArray *array = arrays_[a];
        // An array without id is written without the attribute, so it loads back without one.
        if (array->GetId() != nullptr) {
            ok = AppendText(out, "\n\t<array id=\"") && AppendEscaped(out, array->GetId()) &&
                 AppendText(out, "\">\n");
        } else {
            ok = AppendText(out, "\n\t<array>\n");
        }
        for (int n = 0; ok && n < array->GetNodeCount(); n++) {
            const EngineDataNode *node = array->GetNodeByIndex(n);
            // A node with up to three attributes stays on one line. From four on, a line break
            // follows each attribute, the last included, so the closing mark gets a line of its
            // own and a blank line follows.
            bool long_node = node->GetAttributeCount() > 3;
            ok = AppendText(out, "\t\t<node ");
            // Just the pairs are written. A node's id reaches the file through its "id" pair, not
            // through id_.
            for (int i = 0; ok && i < node->GetAttributeCount(); i++) {
                const EngineDataPair *pair = node->GetAttributeAt(i);
                ok = AppendText(out, pair->GetName()) && AppendText(out, "=\"") &&
                     AppendEscaped(out, pair->GetValue()) && AppendText(out, "\" ");
                if (ok && long_node)
                    ok = AppendText(out, "\n\t\t ");
            }
            if (ok)
                ok = AppendText(out, long_node ? "/>\n\n" : "/>\n");
        }
        if (ok)
            ok = AppendText(out, "\t</array>\n");
    }
    if (ok)
        ok = AppendText(out, "</root>\n");
    if (!ok)
        return nullptr;
    if (length != nullptr)
        *length = out.Length();
    return out.Release();
}

// The text is finished before writing starts, so a failure while building it leaves an existing
// file alone. That failure shows the same message as a failed write.
bool KV_DataMan::SaveXml(const char *path) {
    int length = 0;
    char *text = ToXmlText(&length);
    bool ok = text != nullptr && KV_WriteFileAtomically(path, text, (size_t)length);
    free(text);
    if (!ok)
        KV_DB_POPUP("Unable to open file '%s' for writing.", path != nullptr ? path : "");
    return ok;
}

// Drops the name and the key too, which are what FindRegistered compares, so this resets the
// database's identity as well as its contents.
void KV_DataMan::Clear() {
    file_key_.clear();
    arrays_.DeleteAll();
    KV_Free(file_name_);
    file_name_ = nullptr;
    KeepLoadProblem(nullptr, 0);
}

EngineDataArray *KV_DataMan::GetArray(const char *array_id) const {
    return KV_DataItemAt(arrays_, KV_FindDataArray(arrays_, array_id));
}

EngineDataArray *KV_DataMan::GetArrayByIndex(int index) const {
    return KV_DataItemAt(arrays_, index);
}

// A null id becomes an empty one here, so the array is saved with id="". Arrays that come from a
// file without an id keep null and are saved without the attribute.
EngineDataArray *KV_DataMan::AddArray(const char *array_id) {
    EngineDataArray *array = new EngineDataArray(array_id != nullptr ? array_id : "");
    arrays_.Add(array);
    return array;
}

void KV_DataMan::AppendArray(EngineDataArray *array) { arrays_.Add(array); }

bool KV_DataMan::RemoveArray(const char *array_id) {
    return KV_DeleteDataItem(arrays_, KV_FindDataById(arrays_, array_id));
}

int KV_DataMan::GetArraySize(const char *array_id) const {
    return KV_DataArraySize(*this, array_id);
}

const char *KV_DataMan::GetValueByIndex(const char *array_id, int node_index,
                                        const char *attribute) const {
    return KV_DataValueByIndex(*this, array_id, node_index, attribute);
}

const char *KV_DataMan::GetValue(const char *array_id, const char *node_id,
                                 const char *attribute) const {
    return KV_DataValue(*this, array_id, node_id, attribute);
}

void KV_DataMan::SetValue(const char *array_id, const char *node_id, const char *attribute,
                          const char *value) {
    KV_SetDataValue(*this, array_id, node_id, attribute, value);
}

int KV_DataMan::QueryValue(const char *) {
    KV_DB_POPUP("KV_DataMan::QueryValue (const char *command) is unimplemented.");
    return 0;
}

int KV_DataMan::QueryArraySize(const char *) {
    KV_DB_POPUP("KV_DataMan::QueryArraySize (const char *command) is unimplemented.");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Registry

KV_DataManList &kv_dataman_list = *new KV_DataManList();

// A null list stands for the core registry throughout the functions below.
static KV_DataManList *ListOrCore(KV_DataManList *list) {
    return list != nullptr ? list : &kv_dataman_list;
}

// Fonts are generated and product values asked for on any thread, so the registries are searched,
// grown and filled under one lock. It is held through a first load, so that two threads asking
// for one file get one record and neither sees it before it is complete. A load only reads its
// file and logs; recursive in case a log hook asks for a database.
static pthread_mutex_t registry_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

namespace {
// Holds the lock for the life of a local variable, so each return path releases it. Copying is
// ruled out because a copy would unlock a second time.
struct RegistryLock {
    RegistryLock() { pthread_mutex_lock(&registry_lock); }
    ~RegistryLock() { pthread_mutex_unlock(&registry_lock); }
    RegistryLock(const RegistryLock &) = delete;
    RegistryLock &operator=(const RegistryLock &) = delete;
};
} // namespace

// The core registry's databases of files that did not load (names fonts and manifests asked for).
static KV_DataManList &core_failed_loads = *new KV_DataManList();

// Naming the core registry by null or by its address gives the same list. For other registries the
// result is null: no list of failed loads is passed on for them.
static KV_DataManList *FailedLoadsOf(KV_DataManList *list) {
    return list == nullptr || list == &kv_dataman_list ? &core_failed_loads : nullptr;
}

// Caller holds the registry lock. The index of the database the name finds: its name as
// registered; else the file the name reads, by key; else, among databases no file stood behind,
// the name in any letter case. -1 when none, with the key of the name's file (empty for none) in
// *key for a database made for it.
static int FindRegistered(const KV_DataManList &list, const char *file_name, std::string *key) {
    if (file_name == nullptr)
        file_name = "";
    int index = KV_FindDatabase(list, file_name, false);
    if (index >= 0)
        return index;
    std::string file_key = KVFS_ResourceKey(file_name);
    // An empty key must not be compared: it would equal the empty key of the first database
    // without a file and return an unrelated one.
    for (int i = 0; !file_key.empty() && i < list.Count(); i++) {
        if (list[i]->GetFileKey() == file_key)
            return i;
    }
    std::string written = KVFS_NormaliseName(file_name);
    for (int i = 0; i < list.Count(); i++) {
        const char *name = list[i]->GetFileName();
        // Databases with a key are left out here because they stand for a file and were already
        // compared by key. For example, Items.xml registered without a file is found again as
        // items.xml.
        if (list[i]->GetFileKey().empty() && name != nullptr &&
            strcasecmp(KVFS_NormaliseName(name).c_str(), written.c_str()) == 0)
            return i;
    }
    if (key != nullptr)
        *key = file_key;
    return -1;
}

// Search, creation and key are done under one hold of the lock, so two threads asking for the same
// new name cannot both make a database. With load false the file is not read and no list of failed
// loads is used.
static KV_DataMan *GetRegistered(KV_DataManList *list, const char *file_name, bool load) {
    RegistryLock lock;
    KV_DataManList &registry = *ListOrCore(list);
    std::string key;
    int index = FindRegistered(registry, file_name, &key);
    if (index >= 0)
        return registry[index];
    // No database has the name, exactly or otherwise: the one made is registered under it.
    KV_DataMan *database =
        KV_GetDatabase(registry, file_name, false, load, load ? FailedLoadsOf(list) : nullptr);
    // Must happen before the lock is released, since later searches for the same file under
    // another spelling go by this key.
    database->SetFileKey(key);
    return database;
}

KV_DataMan *KVI_GetDataMan(KV_DataManList *list, const char *file_name) {
    return GetRegistered(list, file_name, true);
}

// Registers a database under the name without reading its file. A later KVI_GetDataMan for that
// name finds this one and returns it as it is, without loading.
KV_DataMan *KVI_GetOrCreateDataMan(KV_DataManList *list, const char *file_name) {
    return GetRegistered(list, file_name, false);
}

// The index is used under the same hold of the lock that found it, so the list cannot shift in
// between. Pointers obtained earlier for this database must not be used afterwards, as the lock
// does not protect their holders.
void KVI_FreeDataMan(KV_DataManList *list, const char *file_name) {
    RegistryLock lock;
    list = ListOrCore(list);
    KV_FreeDatabaseAt(*list, FindRegistered(*list, file_name, nullptr), FailedLoadsOf(list));
}

// The first question about a file loads it. The lock is already released when the value is looked
// up, so callers must not free or change the same database on another thread meanwhile; the two
// functions below work the same way.
const char *KVI_DataManGetValueByIndex(KV_DataManList *list, const char *file_name,
                                       const char *array_id, int node_index,
                                       const char *attribute) {
    return KVI_GetDataMan(list, file_name)->GetValueByIndex(array_id, node_index, attribute);
}

const char *KVI_DataManGetValue(KV_DataManList *list, const char *file_name, const char *array_id,
                                const char *node_id, const char *attribute) {
    return KVI_GetDataMan(list, file_name)->GetValue(array_id, node_id, attribute);
}

int KVI_DataManGetArraySize(KV_DataManList *list, const char *file_name, const char *array_id) {
    return KVI_GetDataMan(list, file_name)->GetArraySize(array_id);
}
