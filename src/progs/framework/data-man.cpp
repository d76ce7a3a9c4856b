#include "data-man.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atomic-file.h"
#include "file-system.h"
#include "framework-xml-reader.h"
#include "korva-string.h"
#include "scrambled-file.h"
#include "script-keep.h"
#include "work-watch.h"
#include "xml-database.h"

#define DM_POPUP(...)                                                                              \
    do {                                                                                           \
        if (kv != nullptr && kv->Popup != nullptr)                                                 \
            kv->Popup(1, __VA_ARGS__);                                                             \
    } while (0)

#define DM_PRINT(...)                                                                              \
    do {                                                                                           \
        if (kv != nullptr && kv->Print != nullptr)                                                 \
            kv->Print(__VA_ARGS__);                                                                \
    } while (0)

static void ReplaceText(char **slot, const char *text) { KV_ReplaceOwnedText(slot, text); }

// What the stores allocate beyond their texts, as what the game keeps for scripts reckons it
// (script-keep.h): a pair's slot and the blocks of its two texts; a node's object, its slot, the
// first block of its pairs and its "id"; an array's object, its slot and the first block of its
// nodes; a database's object and slot.
static const size_t kBlockCost = 16;
static const size_t kPairCost = 2 * sizeof(DataManPair) + 2 * kBlockCost;
static const size_t kNodeCost =
    sizeof(DataManNode) + 32 * sizeof(DataManPair) + 2 * sizeof(void *) + 3 * kBlockCost + kPairCost;
static const size_t kArrayCost =
    sizeof(DataManArray) + 32 * sizeof(void *) + 2 * sizeof(void *) + 3 * kBlockCost;
static const size_t kDatabaseCost = sizeof(DataManDatabase) + 2 * sizeof(void *) + 2 * kBlockCost;

static size_t Length(const char *text) { return text != nullptr ? strlen(text) : 0; }

// What a pair and a node with its pairs take, as KeptBytes reckons them.
static size_t PairBytes(const char *name, const char *value) {
    return kPairCost + Length(name) + Length(value);
}

static size_t NodeBytes(const DataManNode *node) {
    size_t bytes = kNodeCost + Length(node->GetId());
    for (int i = 0; i < node->GetAttributeCount(); i++)
        bytes += PairBytes(node->GetAttributeName(i), node->GetAttributeValue(i));
    return bytes;
}

static size_t Growth(const char *old_text, const char *new_text) {
    size_t before = Length(old_text), after = Length(new_text);
    return after > before ? after - before : 0;
}

// What setting name to value in the pairs keeps, asked of what the game keeps for scripts: the
// value's growth when the pair is there (nothing for a null value), else a new pair. A new "id"
// of a node is kept twice.
static bool AdmitPair(const DynArray<DataManPair> &pairs, const char *name, const char *value,
                      bool node) {
    int index = -1;
    for (int i = 0; name != nullptr && i < pairs.Count(); i++)
        if (KV_StrEqual(pairs[i].name, name)) {
            index = i;
            break;
        }
    bool id = node && value != nullptr && strcmp(name, "id") == 0;
    if (index >= 0) {
        if (value == nullptr)
            return true;
        size_t growth = Growth(pairs[index].value, value);
        return ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, value, id ? 2 * growth : growth, 0);
    }
    ScriptKeptText texts[] = {{name, Length(name)}, {value, Length(value) * (id ? 2 : 1)}};
    return ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, texts, 2, kPairCost);
}

// A pair whose value may stay null (an unread CSV cell, a null attribute value).
static DataManPair MakePair(const char *name, const char *value) {
    DataManPair pair;
    pair.name = KV_StrDup(name);
    pair.value = value != nullptr ? KV_StrDup(value) : nullptr;
    return pair;
}

// ---------------------------------------------------------------------------------------------
// DataManPair

DataManPair::DataManPair() : name(nullptr), value(nullptr) {}

DataManPair::DataManPair(const DataManPair &other)
    : name(KV_StrDup(other.name)), value(KV_StrDup(other.value)) {}

DataManPair::DataManPair(const char *name_, const char *value_)
    : name(KV_StrDup(name_)), value(KV_StrDup(value_)) {}

void DataManPair::FreeTexts() {
    KV_Free(name);
    KV_Free(value);
    name = nullptr;
    value = nullptr;
}

void DataManPair::SetName(const char *text) {
    if (text != nullptr)
        ReplaceText(&name, text);
}

void DataManPair::SetValue(const char *text) {
    if (text != nullptr)
        ReplaceText(&value, text);
}

void DataManPair::SetInt(int n) {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%d", n);
    SetValue(buffer);
}

int DataManPair::GetInt() const { return KV_StrToInt(value, 0); }

void DataManPair::SetFloat(float x) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%g", (double)x);
    SetValue(buffer);
}

float DataManPair::GetFloat() const { return value != nullptr ? (float)atof(value) : 0.0f; }

// ---------------------------------------------------------------------------------------------
// Attribute lists shared by nodes and arrays

static int FindPair(const DynArray<DataManPair> &pairs, const char *name) {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < pairs.Count(); i++) {
        if (KV_StrEqual(pairs[i].name, name))
            return i;
    }
    return -1;
}

static const char *GetPairValue(const DynArray<DataManPair> &pairs, const char *name) {
    int index = FindPair(pairs, name);
    return index >= 0 ? pairs[index].value : nullptr;
}

static void SetPair(DynArray<DataManPair> &pairs, const char *name, const char *value) {
    int index = FindPair(pairs, name);
    if (index >= 0) {
        pairs[index].SetValue(value);
        return;
    }
    pairs.Add(MakePair(name, value));
}

static bool RemovePair(DynArray<DataManPair> &pairs, const char *name) {
    int index = FindPair(pairs, name);
    if (index < 0)
        return false;
    pairs[index].FreeTexts();
    pairs.Remove(index);
    return true;
}

static const char *PairName(const DynArray<DataManPair> &pairs, int index) {
    return index >= 0 && index < pairs.Count() ? pairs[index].name : nullptr;
}

static const char *PairValue(const DynArray<DataManPair> &pairs, int index) {
    return index >= 0 && index < pairs.Count() ? pairs[index].value : nullptr;
}

static void FreePairs(DynArray<DataManPair> &pairs) {
    for (int i = 0; i < pairs.Count(); i++)
        pairs[i].FreeTexts();
    pairs.Clear();
}

// ---------------------------------------------------------------------------------------------
// DataManNode

DataManNode::DataManNode() : id_(nullptr) {}

DataManNode::DataManNode(const char *id_) : id_(id_ != nullptr ? KV_StrDup(id_) : nullptr) {}

DataManNode::~DataManNode() {
    KV_Free(id_);
    FreePairs(attributes_);
}

const char *DataManNode::GetAttribute(const char *name) const {
    return GetPairValue(attributes_, name);
}

const char *DataManNode::GetAttributeName(int index) const { return PairName(attributes_, index); }

const char *DataManNode::GetAttributeValue(int index) const {
    return PairValue(attributes_, index);
}

void DataManNode::SetAttribute(const char *name, const char *value) {
    if (name == nullptr || !AdmitPair(attributes_, name, value, true))
        return;
    if (strcmp(name, "id") == 0)
        ReplaceText(&id_, value);
    SetPair(attributes_, name, value);
}

void DataManNode::AppendAttribute(const char *name, const char *value) {
    attributes_.Add(MakePair(name, value));
}

bool DataManNode::RemoveAttribute(const char *name) { return RemovePair(attributes_, name); }

// ---------------------------------------------------------------------------------------------
// DataManArray

DataManArray::DataManArray() : id_(nullptr) {}

DataManArray::DataManArray(const char *id_) : id_(id_ != nullptr ? KV_StrDup(id_) : nullptr) {}

DataManArray::~DataManArray() {
    KV_Free(id_);
    FreePairs(attributes_);
    nodes_.DeleteAll();
}

DataManNode *DataManArray::GetNode(const char *node_id) const {
    return KV_DataItemAt(nodes_, GetNodeIndex(node_id));
}

DataManNode *DataManArray::GetNodeByIndex(int index) const { return KV_DataItemAt(nodes_, index); }

int DataManArray::GetNodeIndex(const char *node_id) const {
    return KV_FindDataById(nodes_, node_id);
}

const char *DataManArray::GetValue(const char *node_id, const char *attribute) const {
    DataManNode *node = GetNode(node_id);
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

const char *DataManArray::GetValueByIndex(int node_index, const char *attribute) const {
    DataManNode *node = GetNodeByIndex(node_index);
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

// Adds whatever it is asked (callers use the node); a script's id it keeps past a bound still ends
// the script's call.
DataManNode *DataManArray::AddNode(const char *node_id) {
    if (node_id != nullptr && GetNodeIndex(node_id) < 0)
        ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, node_id, 2 * strlen(node_id), kNodeCost);
    ScriptKeepAdmitted admitted;
    return KV_AddDataNode(nodes_, node_id);
}

void DataManArray::SetValue(const char *node_id, const char *attribute, const char *value) {
    if (node_id == nullptr)
        return;
    DataManNode *node = GetNode(node_id);
    if (node != nullptr) {
        node->SetAttribute(attribute, value);
        return;
    }
    // A new node with its one pair, asked for whole.
    ScriptKeptText texts[] = {
        {node_id, 2 * strlen(node_id)}, {attribute, Length(attribute)}, {value, Length(value)}};
    if (!ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, texts, 3, kNodeCost + kPairCost))
        return;
    ScriptKeepAdmitted admitted;
    AddNode(node_id)->SetAttribute(attribute, value);
}

bool DataManArray::RemoveNode(const char *node_id) {
    return RemoveNodeByIndex(GetNodeIndex(node_id));
}

bool DataManArray::RemoveNodeByIndex(int index) { return KV_DeleteDataItem(nodes_, index); }

void DataManArray::SetAttribute(const char *name, const char *value) {
    if (name != nullptr && AdmitPair(attributes_, name, value, false))
        SetPair(attributes_, name, value);
}

const char *DataManArray::GetAttribute(const char *name) const {
    return GetPairValue(attributes_, name);
}

bool DataManArray::RemoveAttribute(const char *name) { return RemovePair(attributes_, name); }

const char *DataManArray::GetAttributeName(int index) const { return PairName(attributes_, index); }

const char *DataManArray::GetAttributeValue(int index) const {
    return PairValue(attributes_, index);
}

// ---------------------------------------------------------------------------------------------
// DataManTextBuffer

DataManTextBuffer::DataManTextBuffer(int initial_size)
    : data_(nullptr), length_(0), capacity_(0), failed_(false) {
    Reserve(initial_size);
}

DataManTextBuffer::~DataManTextBuffer() { free(data_); }

bool DataManTextBuffer::Reserve(int n) {
    if (failed_)
        return false;
    if (n < 0 || n > 0x3fffffff) {
        failed_ = true;
        return false;
    }
    if (capacity_ >= n)
        return true;
    char *grown = (char *)realloc(data_, (size_t)n * 2);
    if (grown == nullptr) {
        failed_ = true;
        return false;
    }
    data_ = grown;
    capacity_ = n * 2;
    return true;
}

bool DataManTextBuffer::Append(const void *bytes, int n) {
    if (n < 0 || n > 0x3fffffff - length_ || !Reserve(length_ + n)) {
        failed_ = true;
        return false;
    }
    if (n > 0)
        memcpy(data_ + length_, bytes, (size_t)n);
    length_ += n;
    return true;
}

bool DataManTextBuffer::AppendText(const char *text) {
    return text == nullptr || Append(text, (int)strlen(text));
}

bool DataManTextBuffer::Scramble() {
    if (failed_)
        return false;
    size_t scrambled_size = 0;
    char *scrambled = ScrambleBuffer(data_, (size_t)length_, &scrambled_size);
    if (scrambled == nullptr || scrambled_size > 0x3fffffff) {
        free(scrambled);
        failed_ = true;
        return false;
    }
    free(data_);
    data_ = scrambled;
    length_ = (int)scrambled_size;
    capacity_ = (int)scrambled_size;
    return true;
}

bool DataManTextBuffer::SaveToFile(const char *path) const {
    if (failed_) {
        if (kv != nullptr && kv->Log != nullptr)
            kv->Log(2, "DataManTextBuffer::SaveToFile '%s': the text could not be built.\n",
                    path != nullptr ? path : "");
        return false;
    }
    char *native = KVFS_GetNativePath(path);
    if (native == nullptr) {
        if (kv != nullptr && kv->Log != nullptr)
            kv->Log(2, "DataManTextBuffer::SaveToFile '%s' names no writable file.\n",
                    path != nullptr ? path : "");
        return false;
    }
    bool ok = KV_WriteFileAtomically(native, data_, (size_t)length_);
    free(native);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// DataManDatabase

DataManDatabase::DataManDatabase()
    : file_name_(nullptr), arrays_(), holders_(0), saved_bytes_(0), read_bytes_(0), cut_(false) {}

DataManDatabase::~DataManDatabase() {
    ScriptKeepLetGoRead(read_bytes_);
    KV_Free(file_name_);
}

void DataManDatabase::SetFileName(const char *file_name) { ReplaceText(&file_name_, file_name); }

static bool HasEnding(const char *path, const char *ending) {
    return KV_HasFileEnding(path, ending);
}

bool DataManDatabase::Load(const char *path) {
    SetFileName(path);
    if (path == nullptr || strlen(path) < 4)
        return false;
    if (HasEnding(path, ".xml") || HasEnding(path, ".dat"))
        return LoadXml(path);
    if (HasEnding(path, ".csv"))
        return LoadCsv(path);
    DM_POPUP("Unknown database file type '%s'.\nSupported formats are: .csv .xml", path);
    return false;
}

bool DataManDatabase::LoadXml(const char *path) { return Read(path, false); }

bool DataManDatabase::LoadCsv(const char *path) { return Read(path, true); }

namespace {

// How many items (elements, nodes, cells) a read makes between two looks at whether it should give
// up: a few milliseconds of parsing.
const unsigned kItemsBetweenLooks = 4096;

using GiveUpFunction = bool (*)();

// What one read of a database file has made so far, counted the one way for every format, as
// KeptBytes reckons it. On a script's account (ScriptKeepRead) the read takes room in the run's
// total as it goes, and gives up once that is refused or the script's call is due to end; then and
// from then on Count says no. The game's own read only counts.
class ReadTally {
  public:
    ReadTally(ScriptKeepRead &account, size_t bytes) : account_(account), bytes_(bytes) {}

    // Before the file is read: its size must fit (a database keeps about what its file spells,
    // or more; the text is held whole while it is parsed).
    bool Begin(const char *path) {
        if (!account_.ForScript())
            return true;
        size_t size = 0;
        if (kv != nullptr && kv->OpenFile != nullptr) {
            if (KvFileHandle *file = kv->OpenFile(path, "rb")) {
                size = file->size;
                kv->CloseFile(file);
            }
        }
        given_up_ = !account_.Take(size) || account_.ShouldStop();
        return !given_up_;
    }
    // One item more, which makes bytes more.
    bool Count(size_t bytes) {
        if (given_up_)
            return false;
        bytes_ += bytes;
        given_up_ =
            !account_.Take(bytes_) || (++items_ % kItemsBetweenLooks == 0 && account_.ShouldStop());
        return !given_up_;
    }
    // Room for bytes more that the read holds only while it runs (one item).
    bool Fits(size_t bytes) {
        if (!given_up_)
            given_up_ = !account_.Take(bytes_ + bytes);
        return !given_up_;
    }
    // After a reader failed: whether it gave up (its script's call due to end) rather than found
    // the file missing or damaged.
    bool GiveUpNow() {
        given_up_ = given_up_ || account_.ShouldStop();
        return given_up_;
    }
    bool GivenUp() const { return given_up_; }
    size_t Bytes() const { return bytes_; }
    // What the readers ask between pieces of a big file.
    GiveUpFunction GiveUp() const { return account_.ForScript() ? KVI_WorkShouldStop : nullptr; }

  private:
    ScriptKeepRead &account_;
    size_t bytes_;
    unsigned items_ = 0;
    bool given_up_ = false;
};

// The reader as the shared loading walk sees it: once the tally has given up, the text is at its
// end and the next element closes the array, so the walk stops where it is, with no report of a
// damaged file.
struct TalliedReader {
    XMLReader &reader;
    ReadTally &tally;
    XMLElement end;

    XMLElement *NextElement() {
        if (tally.Count(0))
            return reader.NextElement();
        end.name = const_cast<char *>("array");
        end.num_attributes = 0;
        end.closing = 1;
        end.empty_tag = 0;
        return &end;
    }
    bool IsAtEnd() const { return tally.GivenUp() || reader.IsAtEnd(); }
    void NoteProblem(const char *reason, int line) { reader.NoteProblem(reason, line); }
    int CurrentLine() { return reader.CurrentLine(); }
};

// Makes the framework's objects for the shared loading walk: arrays keep the attributes of
// their tags, a node's element text becomes its attribute "DATA". Each is counted as it is made.
struct DataManLoadBuilder {
    DataManDatabase *database;
    ReadTally &tally;

    DataManArray *AddLoadedArray(const char *id) {
        DataManArray *array = new DataManArray(id);
        database->AppendArray(array);
        tally.Count(kArrayCost + Length(id));
        return array;
    }
    void SetLoadedArrayAttribute(DataManArray *array, const char *name, const char *value) {
        array->SetAttribute(name, value);
        tally.Count(PairBytes(name, value));
    }
    DataManNode *AddLoadedNode(DataManArray *array, const char *id, const XMLElement *element) {
        DataManNode *node = new DataManNode(id);
        node->ReserveAttributes(element->num_attributes + 1);
        for (int i = 0; i < element->num_attributes; i++)
            node->AppendAttribute(element->attribute_names[i], element->attribute_values[i]);
        array->AppendNode(node);
        tally.Count(NodeBytes(node));
        return node;
    }
    void AddLoadedNodeText(DataManNode *node, const char *text) {
        node->AppendAttribute("DATA", text);
        tally.Count(PairBytes("DATA", text));
    }
};

const KV_XMLDatabaseRules kFrameworkLoadRules = {false, false, "\n"};

const char *NameOf(const DataManDatabase *database, const char *path) {
    return database->GetFileName() != nullptr ? database->GetFileName() : path;
}

bool ReadXml(DataManDatabase *database, const char *path, ReadTally &tally) {
    XMLReader reader;
    if (!reader.Open(path, tally.GiveUp())) {
        if (!tally.GiveUpNow())
            DM_POPUP("XML Array File '%s' not found!\n", NameOf(database, path));
        return false;
    }
    int array_count = 0;
    int node_count = 0;
    DataManLoadBuilder builder = {database, tally};
    TalliedReader tallied = {reader, tally, {}};
    KV_ReadXMLDatabase(tallied, builder, kFrameworkLoadRules, path, &array_count, &node_count);
    if (tally.GivenUp())
        return false;
    DM_PRINT("%d Arrays loaded with total %d nodes.\n", array_count, node_count);
    if (reader.GetProblem() != nullptr) {
        if (kv != nullptr && kv->Log != nullptr)
            kv->Log(2, "DataManDatabase::LoadXml '%s' is not whole: %s (line %d).\n", path,
                    reader.GetProblem(), reader.GetProblemLine());
        return false;
    }
    return true;
}

// The cost of the reader's column names, besides their texts (which the file's size covers).
const size_t kColumnCost = sizeof(char *) + kBlockCost;

bool ReadCsv(DataManDatabase *database, const char *path, ReadTally &tally) {
    CsvReader reader;
    if (!reader.Open(path, tally.GiveUp(),
                     [&tally](int columns) { return tally.Fits((size_t)columns * kColumnCost); })) {
        if (!tally.GiveUpNow())
            DM_POPUP("CSV Array File '%s' not found!\n", NameOf(database, path));
        return false;
    }
    DataManArray *array = new DataManArray();
    database->AppendArray(array);
    tally.Count(kArrayCost);
    int node_count = 0;
    int columns = reader.GetColumnCount();
    char cell[4096];
    // Without a column no cell is ever read, so the rows would never end.
    while (columns > 0 && !reader.IsAtEnd() && tally.Count(kNodeCost)) {
        DataManNode *node = array->AddNode(nullptr);
        node_count++;
        node->ReserveAttributes(columns + 1);
        for (int c = 0; c < columns && !tally.GivenUp(); c++) {
            const char *value = reader.ReadCell(cell, sizeof cell - 1);
            node->AppendAttribute(reader.GetColumnName(c), value);
            tally.Count(PairBytes(reader.GetColumnName(c), value));
        }
    }
    if (reader.GaveUp())
        tally.GiveUpNow();
    reader.Close();
    if (tally.GivenUp())
        return false;
    DM_PRINT("%d CSV Arrays loaded with total %d nodes.\n", 1, node_count);
    return true;
}

} // namespace

bool DataManDatabase::Read(const char *path, bool csv) {
    ScriptKeepRead account(path);
    ReadTally tally(account, kDatabaseCost + Length(path));
    int arrays_before = arrays_.Count();
    bool whole;
    {
        // What the stores keep as the file fills them is the read's, counted by the tally.
        ScriptKeepAdmitted reading;
        whole =
            tally.Begin(path) && (csv ? ReadCsv(this, path, tally) : ReadXml(this, path, tally));
    }
    cut_ = tally.GivenUp();
    if (cut_) {
        // Nothing of a refused or abandoned read stays.
        while (arrays_.Count() > arrays_before)
            KV_DeleteDataItem(arrays_, arrays_.Count() - 1);
        return false;
    }
    read_bytes_ += account.Keep(tally.Bytes());
    return whole;
}

bool DataManDatabase::Save(const char *path, bool scramble) {
    if (path == nullptr || strlen(path) <= 3)
        return false;
    if (HasEnding(path, ".xml"))
        return SaveXml(path, scramble);
    DM_POPUP("Unknown database file type '%s'.\nSupported formats are: .csv .xml", path);
    return false;
}

bool DataManDatabase::SaveXml(const char *path, bool scramble) {
    char *native = KVFS_GetNativePath(path);
    if (native == nullptr) {
        DM_POPUP("Unable to open file '%s' for writing.\n", path);
        return false;
    }
    free(native);
    DataManTextBuffer *text = ToXmlText();
    bool ok = text != nullptr && (!scramble || text->Scramble()) && text->SaveToFile(path);
    delete text;
    if (!ok)
        DM_POPUP("Unable to open file '%s' for writing.\n", path);
    return ok;
}

static bool AppendEscaped(DataManTextBuffer *out, const char *value) {
    size_t n = KV_XMLEscapeValue(value, true, nullptr);
    if (n > 0x3fffffff)
        return false;
    char *escaped = (char *)malloc(n + 1);
    if (escaped == nullptr)
        return false;
    KV_XMLEscapeValue(value, true, escaped);
    bool ok = out->Append(escaped, (int)n);
    free(escaped);
    return ok;
}

// The element text is kept byte for byte by the reader, but cannot hold a '"' or a '\' (they
// open and escape quoted stretches), a '<' (it starts a tag), a '>' (read back, but reported as
// a markup error), or nothing but blanks (dropped); such a value is written as the attribute
// DATA, which loads back as the same pair.
static bool DataFitsElementText(const char *value) {
    if (value == nullptr || KV_XMLIsBlank(value))
        return false;
    return strpbrk(value, "\"<>\\") == nullptr;
}

// A name goes into the tag as it is: one holding a blank, a quote, '=', '/', '<', '>', '&' or a
// backslash would make the tag, and with it the whole file, unreadable the next time. Such names
// come only from a damaged file that the reader took in; they are left out of what is written.
static bool IsWritableName(const char *name) {
    if (name == nullptr || name[0] == 0)
        return false;
    for (const unsigned char *p = (const unsigned char *)name; *p != 0; p++) {
        if (*p <= ' ' || *p == 127 || strchr("\"'=/<>&\\", *p) != nullptr)
            return false;
    }
    return true;
}

DataManTextBuffer *DataManDatabase::ToXmlText() const {
    DataManTextBuffer *out = new DataManTextBuffer(8192);
    int left_out = 0;
    out->AppendText("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");
    for (int a = 0; a < arrays_.Count(); a++) {
        const DataManArray *array = arrays_[a];
        // An array without id is written without the attribute, so it loads back without one.
        out->AppendText("\n\t<array");
        if (array->GetId() != nullptr) {
            out->AppendText(" id=\"");
            AppendEscaped(out, array->GetId());
            out->AppendText("\"");
        }
        for (int i = 0; i < array->GetAttributeCount(); i++) {
            const char *name = array->GetAttributeName(i);
            if (!IsWritableName(name)) {
                left_out++;
                continue;
            }
            out->AppendText(" ");
            out->AppendText(name);
            out->AppendText("=\"");
            AppendEscaped(out, array->GetAttributeValue(i));
            out->AppendText("\"");
        }
        out->AppendText(">\n");
        for (int n = 0; n < array->GetNodeCount(); n++) {
            const DataManNode *node = array->GetNodeByIndex(n);
            bool long_node = node->GetAttributeCount() > 5;
            const char *data = node->GetAttribute("DATA");
            bool data_as_text = data != nullptr && DataFitsElementText(data);
            out->AppendText("\t\t<node ");
            for (int i = 0; i < node->GetAttributeCount(); i++) {
                const char *name = node->GetAttributeName(i);
                if (data_as_text && KV_StrEqual(name, "DATA"))
                    continue;
                if (!IsWritableName(name)) {
                    left_out++;
                    continue;
                }
                out->AppendText(name);
                out->AppendText("=\"");
                AppendEscaped(out, node->GetAttributeValue(i));
                out->AppendText("\" ");
                if (long_node)
                    out->AppendText("\n\t\t ");
            }
            if (data_as_text) {
                out->AppendText(">");
                out->AppendText(data);
                out->AppendText("</node>\n");
            } else {
                out->AppendText("/>\n");
            }
            if (long_node)
                out->AppendText("\n");
        }
        out->AppendText("\t</array>\n");
    }
    out->AppendText("</root>\n");
    if (out->HasFailed()) {
        delete out;
        return nullptr;
    }
    if (left_out > 0 && kv != nullptr && kv->Log != nullptr)
        kv->Log(KV_LOG_WARNING,
                "DataManDatabase::ToXmlText '%s': %d values under names that cannot be written "
                "are left out.\n",
                file_name_ != nullptr ? file_name_ : "", left_out);
    return out;
}

size_t DataManDatabase::KeptBytes() const {
    size_t bytes = kDatabaseCost + Length(file_name_);
    for (int a = 0; a < arrays_.Count(); a++) {
        const DataManArray *array = arrays_[a];
        bytes += kArrayCost + Length(array->GetId());
        for (int i = 0; i < array->GetAttributeCount(); i++)
            bytes += PairBytes(array->GetAttributeName(i), array->GetAttributeValue(i));
        for (int n = 0; n < array->GetNodeCount(); n++)
            bytes += NodeBytes(array->GetNodeByIndex(n));
    }
    return bytes;
}

void DataManDatabase::Clear() {
    file_key_.clear();
    arrays_.DeleteAll();
    KV_Free(file_name_);
    file_name_ = nullptr;
}

DataManArray *DataManDatabase::GetArray(const char *array_id) const {
    return KV_DataItemAt(arrays_, KV_FindDataArray(arrays_, array_id));
}

DataManArray *DataManDatabase::GetArrayByIndex(int index) const {
    return KV_DataItemAt(arrays_, index);
}

// Adds whatever it is asked (callers use the array); a script's id it keeps past a bound still
// ends the script's call.
DataManArray *DataManDatabase::AddArray(const char *array_id) {
    ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, array_id, Length(array_id), kArrayCost);
    DataManArray *array = new DataManArray(array_id != nullptr ? array_id : "");
    arrays_.Add(array);
    return array;
}

bool DataManDatabase::RemoveArray(const char *array_id) {
    return KV_DeleteDataItem(arrays_, KV_FindDataById(arrays_, array_id));
}

int DataManDatabase::GetArraySize(const char *array_id) const {
    return KV_DataArraySize(*this, array_id);
}

const char *DataManDatabase::GetValueByIndex(const char *array_id, int node_index,
                                             const char *attribute) const {
    return KV_DataValueByIndex(*this, array_id, node_index, attribute);
}

const char *DataManDatabase::GetValue(const char *array_id, const char *node_id,
                                      const char *attribute) const {
    return KV_DataValue(*this, array_id, node_id, attribute);
}

void DataManDatabase::SetValue(const char *array_id, const char *node_id, const char *attribute,
                               const char *value) {
    DataManArray *array = GetArray(array_id);
    if (array != nullptr) {
        array->SetValue(node_id, attribute, value);
        return;
    }
    // A new array with its node and pair (or alone, without a node id), asked for whole.
    ScriptKeptText texts[] = {{array_id, Length(array_id)},
                              {node_id, 2 * Length(node_id)},
                              {attribute, node_id != nullptr ? Length(attribute) : 0},
                              {value, node_id != nullptr ? Length(value) : 0}};
    if (!ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, texts, 4,
                         kArrayCost + (node_id != nullptr ? kNodeCost + kPairCost : 0)))
        return;
    ScriptKeepAdmitted admitted;
    KV_SetDataValue(*this, array_id, node_id, attribute, value);
}

// ---------------------------------------------------------------------------------------------
// DataMan

DataMan &g_DataMan = *new DataMan();

namespace {
struct RegistryLock {
    pthread_mutex_t *mutex;
    explicit RegistryLock(pthread_mutex_t *m) : mutex(m) { pthread_mutex_lock(mutex); }
    ~RegistryLock() { pthread_mutex_unlock(mutex); }
    RegistryLock(const RegistryLock &) = delete;
    RegistryLock &operator=(const RegistryLock &) = delete;
};
} // namespace

DataMan::DataMan() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&lock_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

DataMan::~DataMan() {
    for (int i = 0; i < databases_.Count(); i++) {
        databases_[i]->Clear();
        delete databases_[i];
    }
    databases_.Clear();
    pthread_mutex_destroy(&lock_);
}

int DataMan::Find(const char *file_name, std::string *key) const {
    int index = KV_FindDatabase(databases_, file_name, false);
    if (index >= 0 || file_name == nullptr)
        return index;
    std::string file_key = KVFS_ResourceKey(file_name);
    for (int i = 0; !file_key.empty() && i < databases_.Count(); i++) {
        if (databases_[i]->file_key_ == file_key)
            return i;
    }
    if (key != nullptr)
        *key = file_key;
    return -1;
}

int DataMan::FindToUse(const char *file_name, std::string *key) {
    int index = Find(file_name, key);
    if (index < 0)
        return index;
    const DataManDatabase *found = databases_[index];
    if (!found->cut_ || found->holders_ > 0 || found->GetArrayCount() > 0)
        return index;
    FreeAt(index);
    return Find(file_name, key);
}

// The lock is held through a first load, so that two threads asking for one file get one record
// and neither sees it before it is complete.
// A new database keeps its name: a name a script gave is the script's to keep (script-keep.h).
// Either way the database is registered (callers rely on one); past a bound the script's call
// then ends.
DataManDatabase *DataMan::GetDatabase(const char *file_name) {
    RegistryLock held(&lock_);
    std::string key;
    if (file_name != nullptr) {
        int index = FindToUse(file_name, &key);
        if (index >= 0)
            return databases_[index];
        ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, file_name, strlen(file_name), kDatabaseCost);
    }
    DataManDatabase *database =
        KV_GetDatabase(databases_, file_name, false, true, &failed_, IsUnheld);
    database->file_key_ = key;
    return database;
}

DataManDatabase *DataMan::GetOrCreateDatabase(const char *file_name) {
    RegistryLock held(&lock_);
    std::string key;
    if (file_name != nullptr) {
        int index = FindToUse(file_name, &key);
        if (index >= 0)
            return databases_[index];
        ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, file_name, strlen(file_name), kDatabaseCost);
    }
    DataManDatabase *database = KV_GetDatabase(databases_, file_name, false, false);
    database->file_key_ = key;
    return database;
}

bool DataMan::IsUnheld(const DataManDatabase *database) { return database->holders_ == 0; }

void DataMan::FreeAt(int index) {
    if (index < 0 || index >= databases_.Count())
        return;
    ScriptKeepReleaseSaved(databases_[index]->saved_bytes_);
    KV_FreeDatabaseAt(databases_, index, &failed_);
}

DataManDatabase *DataMan::LoadDatabase(const char *file_name) {
    RegistryLock held(&lock_);
    std::string key;
    int index = FindToUse(file_name, &key);
    if (index >= 0)
        return databases_[index];
    DataManDatabase *database = new DataManDatabase();
    if (!database->Load(file_name)) {
        database->Clear();
        delete database;
        return nullptr;
    }
    database->file_key_ = key;
    databases_.Add(database);
    return database;
}

DataManDatabase *DataMan::LoadPlayerDatabase(const char *caller, const char *file_name,
                                             bool *damaged) {
    *damaged = false;
    {
        RegistryLock locked(&lock_);
        std::string key;
        int index = FindToUse(file_name, &key);
        if (index >= 0)
            return databases_[index];
        if (!KVFS_FileExists(file_name))
            return nullptr;
        DataManDatabase *database = new DataManDatabase();
        // The player's data is the game's own, whichever call asks for it: never refused or cut.
        ScriptKeepAdmitted players;
        if (database->Load(file_name) && database->GetArrayCount() > 0) {
            database->file_key_ = key;
            databases_.Add(database);
            // What earlier runs' scripts made the game keep in the player's data stays counted.
            database->saved_bytes_ = database->KeptBytes();
            ScriptKeepHoldSaved(database->saved_bytes_);
            return database;
        }
        database->Clear();
        delete database;
    }
    *damaged = true;
    OwnedString aside = OwnedString::Format("%s.bad", file_name);
    bool kept = KVFS_RenameUserFile(file_name, aside.Get());
    if (kv == nullptr || kv->Log == nullptr)
        return nullptr;
    if (kept)
        kv->Log(KV_LOG_ERROR, "%s '%s' is damaged; it is kept as '%s'.\n", caller, file_name,
                aside.Get());
    else
        kv->Log(KV_LOG_ERROR, "%s '%s' is damaged and could not be moved aside.\n", caller,
                file_name);
    return nullptr;
}

void DataMan::HoldDatabase(DataManDatabase *database) {
    RegistryLock locked(&lock_);
    if (databases_.Find(database) >= 0)
        database->holders_++;
}

void DataMan::ReleaseDatabase(DataManDatabase *database) {
    RegistryLock locked(&lock_);
    int index = databases_.Find(database);
    if (index < 0 || database->holders_ <= 0)
        return;
    if (--database->holders_ == 0)
        FreeAt(index);
}

bool DataMan::UnloadDatabase(const char *file_name) {
    RegistryLock locked(&lock_);
    int index = Find(file_name);
    if (index < 0 || databases_[index]->holders_ > 0)
        return false;
    FreeAt(index);
    return true;
}

int DataMan::GetDatabaseCount() const {
    RegistryLock held(&lock_);
    return databases_.Count();
}

DataManDatabase *DataMan::GetDatabaseByIndex(int index) const {
    RegistryLock held(&lock_);
    return index >= 0 && index < databases_.Count() ? databases_[index] : nullptr;
}

bool DataMan::FreeDatabase(DataManDatabase *database) {
    RegistryLock held(&lock_);
    int index = databases_.Find(database);
    if (index < 0 || databases_[index]->holders_ > 0)
        return false;
    FreeAt(index);
    return true;
}

const char *DataMan::GetValueByIndex(const char *file_name, const char *array_id, int node_index,
                                     const char *attribute) {
    return GetDatabase(file_name)->GetValueByIndex(array_id, node_index, attribute);
}

const char *DataMan::GetValue(const char *file_name, const char *array_id, const char *node_id,
                              const char *attribute) {
    return GetDatabase(file_name)->GetValue(array_id, node_id, attribute);
}

int DataMan::GetArraySize(const char *file_name, const char *array_id) {
    return GetDatabase(file_name)->GetArraySize(array_id);
}

DataManArray *DataMan::GetArray(const char *file_name, const char *array_id) {
    return GetDatabase(file_name)->GetArray(array_id);
}

// ---------------------------------------------------------------------------------------------
// CsvReader

CsvReader::CsvReader()
    : num_columns_(0), column_names_(nullptr), file_(nullptr), give_up_(nullptr), gave_up_(false),
      cell_separator_(';'), line_separator_('\n'), size_(0), read_position_(0) {}

CsvReader::~CsvReader() { Close(); }

// The bytes read between two looks at whether to give up.
static const int kCsvLookMask = (1 << 20) - 1;

bool CsvReader::GiveUpAt(int position) {
    if (!gave_up_ && (position & kCsvLookMask) == kCsvLookMask && give_up_ != nullptr)
        gave_up_ = give_up_();
    return gave_up_;
}

bool CsvReader::Open(const char *path, bool (*give_up)(),
                     const std::function<bool(int columns)> &may_keep_columns) {
    Close();
    give_up_ = give_up;
    gave_up_ = false;
    if (kv == nullptr || kv->OpenFile == nullptr)
        return false;
    file_ = kv->OpenFile(path, "rb");
    if (file_ == nullptr)
        return false;
    size_ = file_->size > 0x7fffffffu ? 0x7fffffff : (int)file_->size;
    read_position_ = 0;

    int columns = 0;
    for (int i = 0; i < size_ && !GiveUpAt(i); i++) {
        int c = kv->FileGetChar(file_);
        if (c == cell_separator_)
            columns++;
        if (c == line_separator_) {
            columns++;
            break;
        }
    }
    kv->FileSeek(file_, 0, SEEK_SET);
    if (gave_up_ || (may_keep_columns && !may_keep_columns(columns))) {
        Close();
        return false;
    }
    column_names_ = columns > 0 ? (char **)calloc((size_t)columns, sizeof(char *)) : nullptr;
    if (columns > 0 && column_names_ == nullptr) {
        Close();
        return false;
    }
    num_columns_ = columns;
    char name[512];
    for (int i = 0; i < columns; i++)
        column_names_[i] = KV_StrDup(ReadCell(name, 511));
    return true;
}

char *CsvReader::ReadCell(char *buffer, int max) {
    if (file_ == nullptr || num_columns_ <= 0 || buffer == nullptr || max <= 0 || IsAtEnd())
        return nullptr;
    int stored = 0;
    while (read_position_ < size_) {
        if (GiveUpAt(read_position_)) {
            read_position_ = size_;
            return nullptr;
        }
        int c = kv->FileGetChar(file_);
        read_position_++;
        if (c == '\r')
            continue;
        if (c == cell_separator_ || c == line_separator_) {
            buffer[stored] = 0;
            return buffer;
        }
        if (stored < max)
            buffer[stored++] = (char)c;
    }
    // The file ended without a separator: whatever the last cell holds is still a cell.
    if (stored < 1)
        return nullptr;
    buffer[stored] = 0;
    return buffer;
}

const char *CsvReader::GetColumnName(int index) const {
    return index >= 0 && index < num_columns_ ? column_names_[index] : nullptr;
}

int CsvReader::ReadInt() {
    char buffer[256];
    char *cell = ReadCell(buffer, 255);
    return KV_StrToInt(cell, 0);
}

double CsvReader::ReadFloat() {
    char buffer[256];
    char *cell = ReadCell(buffer, 255);
    return cell != nullptr ? atof(cell) : 0.0;
}

void CsvReader::Close() {
    if (file_ != nullptr && kv != nullptr && kv->CloseFile != nullptr)
        kv->CloseFile(file_);
    file_ = nullptr;
    for (int i = 0; i < num_columns_; i++)
        KV_Free(column_names_[i]);
    free(column_names_);
    column_names_ = nullptr;
    num_columns_ = 0;
}
