#include "data-man.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "atomic-file.h"
#include "file-system.h"
#include "framework-xml-reader.h"
#include "korva-string.h"
#include "scrambled-file.h"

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

static void ReplaceText(char **slot, const char *text) {
    char *copy = KV_StrDup(text);
    KV_Free(*slot);
    *slot = copy;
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

static void FreePairs(DynArray<DataManPair> &pairs) {
    for (int i = 0; i < pairs.Count(); i++)
        pairs[i].FreeTexts();
    pairs.Clear();
}

// ---------------------------------------------------------------------------------------------
// DataManNode

DataManNode::DataManNode() : id(nullptr) {}

DataManNode::~DataManNode() {
    KV_Free(id);
    FreePairs(attributes);
}

const char *DataManNode::GetAttribute(const char *name) const {
    return GetPairValue(attributes, name);
}

const char *DataManNode::GetAttributeName(int index) const {
    return index >= 0 && index < attributes.Count() ? attributes[index].name : nullptr;
}

const char *DataManNode::GetAttributeValue(int index) const {
    return index >= 0 && index < attributes.Count() ? attributes[index].value : nullptr;
}

void DataManNode::SetAttribute(const char *name, const char *value) {
    if (name == nullptr)
        return;
    if (strcmp(name, "id") == 0)
        ReplaceText(&id, value);
    SetPair(attributes, name, value);
}

bool DataManNode::RemoveAttribute(const char *name) { return RemovePair(attributes, name); }

// ---------------------------------------------------------------------------------------------
// DataManArray

DataManArray::DataManArray() : id(nullptr) {}

DataManArray::~DataManArray() {
    KV_Free(id);
    FreePairs(attributes);
    nodes.DeleteAll();
}

DataManNode *DataManArray::GetNode(const char *node_id) const {
    int index = GetNodeIndex(node_id);
    return index >= 0 ? nodes[index] : nullptr;
}

DataManNode *DataManArray::GetNodeByIndex(int index) const {
    return index >= 0 && index < nodes.Count() ? nodes[index] : nullptr;
}

int DataManArray::GetNodeIndex(const char *node_id) const {
    if (node_id == nullptr)
        return -1;
    for (int i = 0; i < nodes.Count(); i++) {
        if (KV_StrEqual(nodes[i]->id, node_id))
            return i;
    }
    return -1;
}

const char *DataManArray::GetValue(const char *node_id, const char *attribute) const {
    DataManNode *node = GetNode(node_id);
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

const char *DataManArray::GetValueByIndex(int node_index, const char *attribute) const {
    DataManNode *node = GetNodeByIndex(node_index);
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

DataManNode *DataManArray::AddNode(const char *node_id) {
    DataManNode *node = GetNode(node_id);
    if (node != nullptr)
        return node;
    node = new DataManNode();
    if (node_id != nullptr)
        node->SetAttribute("id", node_id);
    nodes.Add(node);
    return node;
}

void DataManArray::SetValue(const char *node_id, const char *attribute, const char *value) {
    if (node_id == nullptr)
        return;
    AddNode(node_id)->SetAttribute(attribute, value);
}

bool DataManArray::RemoveNode(const char *node_id) {
    return RemoveNodeByIndex(GetNodeIndex(node_id));
}

bool DataManArray::RemoveNodeByIndex(int index) {
    if (index < 0 || index >= nodes.Count())
        return false;
    DataManNode *node = nodes[index];
    nodes.Remove(index);
    delete node;
    return true;
}

void DataManArray::SetAttribute(const char *name, const char *value) {
    if (name != nullptr)
        SetPair(attributes, name, value);
}

const char *DataManArray::GetAttribute(const char *name) const {
    return GetPairValue(attributes, name);
}

bool DataManArray::RemoveAttribute(const char *name) { return RemovePair(attributes, name); }

// ---------------------------------------------------------------------------------------------
// DataManTextBuffer

DataManTextBuffer::DataManTextBuffer(int initial_size)
    : data(nullptr), length(0), capacity(0), failed(false) {
    Reserve(initial_size);
}

DataManTextBuffer::~DataManTextBuffer() { free(data); }

bool DataManTextBuffer::Reserve(int n) {
    if (failed)
        return false;
    if (n < 0 || n > 0x3fffffff) {
        failed = true;
        return false;
    }
    if (capacity >= n)
        return true;
    char *grown = (char *)realloc(data, (size_t)n * 2);
    if (grown == nullptr) {
        failed = true;
        return false;
    }
    data = grown;
    capacity = n * 2;
    return true;
}

bool DataManTextBuffer::Append(const void *bytes, int n) {
    if (n < 0 || n > 0x3fffffff - length || !Reserve(length + n)) {
        failed = true;
        return false;
    }
    if (n > 0)
        memcpy(data + length, bytes, (size_t)n);
    length += n;
    return true;
}

bool DataManTextBuffer::AppendText(const char *text) {
    return text == nullptr || Append(text, (int)strlen(text));
}

bool DataManTextBuffer::Scramble() {
    if (failed)
        return false;
    size_t scrambled_size = 0;
    char *scrambled = ScrambleBuffer(data, (size_t)length, &scrambled_size);
    if (scrambled == nullptr || scrambled_size > 0x3fffffff) {
        free(scrambled);
        failed = true;
        return false;
    }
    free(data);
    data = scrambled;
    length = (int)scrambled_size;
    capacity = (int)scrambled_size;
    return true;
}

bool DataManTextBuffer::SaveToFile(const char *path) const {
    if (failed) {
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
    bool ok = KV_WriteFileAtomically(native, data, (size_t)length);
    free(native);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// DataManDatabase

DataManDatabase::DataManDatabase() : file_name(nullptr) {}

DataManDatabase::~DataManDatabase() { KV_Free(file_name); }

static bool HasEnding(const char *path, const char *ending) {
    size_t n = strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ending) == 0;
}

bool DataManDatabase::Load(const char *path) {
    ReplaceText(&file_name, path);
    if (path == nullptr || strlen(path) < 4)
        return false;
    if (HasEnding(path, ".xml") || HasEnding(path, ".dat"))
        return LoadXml(path);
    if (HasEnding(path, ".csv"))
        return LoadCsv(path);
    DM_POPUP("Unknown database file type '%s'.\nSupported formats are: .csv .xml", path);
    return false;
}

void DataManDatabase::ReadArrayContent(XMLReader &reader, DataManArray *array, const char *path,
                                       int *node_count) {
    XMLElement *ahead = nullptr;
    while (!reader.IsAtEnd()) {
        XMLElement *element = ahead;
        ahead = nullptr;
        if (element == nullptr) {
            element = reader.NextElement();
            if (element == nullptr)
                return;
        }
        if (KV_StrEqual(element->name, "array")) {
            if (element->closing)
                return;
            continue;
        }
        if (KV_StrEqual(element->name, "node")) {
            // "</node>" and an attribute-less "<node/>" look alike; both are passed over.
            if (element->closing && element->num_attributes == 0)
                continue;
            DataManNode *node = new DataManNode();
            const char *node_id = nullptr;
            for (int i = 0; i < element->num_attributes; i++) {
                if (strcmp(element->attribute_names[i], "id") == 0)
                    node_id = element->attribute_values[i];
            }
            if (node_id != nullptr)
                node->id = KV_StrDup(node_id);
            node->attributes.SetCapacity(element->num_attributes + 1);
            for (int i = 0; i < element->num_attributes; i++)
                node->attributes.Add(
                    DataManPair(element->attribute_names[i], element->attribute_values[i]));
            array->nodes.Add(node);
            (*node_count)++;

            ahead = reader.NextElement();
            if (ahead == nullptr) {
                DM_POPUP("Dataman error parsing file '%s' after node #%d with id '%s'.\n", path,
                         *node_count, node->id != nullptr ? node->id : "");
                return;
            }
            if (ahead->name == nullptr && ahead->num_attributes == 1 &&
                KV_StrEqual(ahead->attribute_names[0], "DATA")) {
                node->attributes.Add(DataManPair("DATA", ahead->attribute_values[0]));
                reader.NextElement(); // the node's closing tag
                ahead = nullptr;
            } else if (KV_StrEqual(ahead->name, "node") && ahead->closing &&
                       ahead->num_attributes == 0) {
                ahead = nullptr;
            }
            continue;
        }
        DM_POPUP("Dataman: in '%s' is expecting to find two three types of elements inside root: "
                 "'array' and 'node'. '%s' is not one of them.",
                 path, element->name != nullptr ? element->name : "DATA");
    }
}

bool DataManDatabase::LoadXml(const char *path) {
    XMLReader reader;
    if (!reader.Open(path)) {
        DM_POPUP("XML Array File '%s' not found!\n", file_name != nullptr ? file_name : path);
        return false;
    }
    // The declaration and the root element.
    reader.NextElement();
    reader.NextElement();

    int array_count = 0;
    int node_count = 0;
    while (!reader.IsAtEnd()) {
        XMLElement *element = reader.NextElement();
        if (element == nullptr || element->name == nullptr || element->closing ||
            strcmp(element->name, "array") != 0)
            continue;
        DataManArray *array = new DataManArray();
        for (int i = 0; i < element->num_attributes; i++) {
            if (strcmp(element->attribute_names[i], "id") == 0)
                ReplaceText(&array->id, element->attribute_values[i]);
            else
                array->SetAttribute(element->attribute_names[i], element->attribute_values[i]);
        }
        arrays.Add(array);
        array_count++;
        ReadArrayContent(reader, array, path, &node_count);
    }
    DM_PRINT("%d Arrays loaded with total %d nodes.\n", array_count, node_count);
    return true;
}

bool DataManDatabase::LoadCsv(const char *path) {
    CsvReader reader;
    if (!reader.Open(path)) {
        DM_POPUP("CSV Array File '%s' not found!\n", file_name != nullptr ? file_name : path);
        return false;
    }
    DataManArray *array = new DataManArray();
    arrays.Add(array);
    int node_count = 0;
    int columns = reader.GetColumnCount();
    char *cell = (char *)malloc(4096);
    if (cell == nullptr) {
        reader.Close();
        return false;
    }
    // Without a column no cell is ever read, so the rows would never end.
    while (columns > 0 && !reader.IsAtEnd()) {
        DataManNode *node = array->AddNode(nullptr);
        node_count++;
        node->attributes.SetCapacity(columns + 1);
        for (int c = 0; c < columns; c++)
            node->attributes.Add(MakePair(reader.GetColumnName(c), reader.ReadCell(cell, 4095)));
    }
    free(cell);
    reader.Close();
    DM_PRINT("%d CSV Arrays loaded with total %d nodes.\n", 1, node_count);
    return true;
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
// open and escape quoted stretches), a '<' (it starts a tag), or nothing but blanks (dropped);
// such a value is written as the attribute DATA, which loads back as the same pair.
static bool DataFitsElementText(const char *value) {
    if (value == nullptr || KV_XMLIsBlank(value))
        return false;
    return strpbrk(value, "\"<\\") == nullptr;
}

DataManTextBuffer *DataManDatabase::ToXmlText() const {
    DataManTextBuffer *out = new DataManTextBuffer(8192);
    out->AppendText("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");
    for (int a = 0; a < arrays.Count(); a++) {
        const DataManArray *array = arrays[a];
        // An array without id is written without the attribute, so it loads back without one.
        out->AppendText("\n\t<array");
        if (array->id != nullptr) {
            out->AppendText(" id=\"");
            AppendEscaped(out, array->id);
            out->AppendText("\"");
        }
        for (int i = 0; i < array->attributes.Count(); i++) {
            out->AppendText(" ");
            out->AppendText(array->attributes[i].name);
            out->AppendText("=\"");
            AppendEscaped(out, array->attributes[i].value);
            out->AppendText("\"");
        }
        out->AppendText(">\n");
        for (int n = 0; n < array->nodes.Count(); n++) {
            const DataManNode *node = array->nodes[n];
            bool long_node = node->attributes.Count() > 5;
            const char *data = node->GetAttribute("DATA");
            bool data_as_text = data != nullptr && DataFitsElementText(data);
            out->AppendText("\t\t<node ");
            for (int i = 0; i < node->attributes.Count(); i++) {
                const DataManPair &pair = node->attributes[i];
                if (data_as_text && KV_StrEqual(pair.name, "DATA"))
                    continue;
                out->AppendText(pair.name);
                out->AppendText("=\"");
                AppendEscaped(out, pair.value);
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
    return out;
}

void DataManDatabase::Clear() {
    arrays.DeleteAll();
    KV_Free(file_name);
    file_name = nullptr;
}

DataManArray *DataManDatabase::GetArray(const char *array_id) const {
    for (int i = 0; i < arrays.Count(); i++) {
        if (array_id == nullptr ? arrays[i]->id == nullptr : KV_StrEqual(arrays[i]->id, array_id))
            return arrays[i];
    }
    return nullptr;
}

DataManArray *DataManDatabase::GetArrayByIndex(int index) const {
    return index >= 0 && index < arrays.Count() ? arrays[index] : nullptr;
}

DataManArray *DataManDatabase::AddArray(const char *array_id) {
    DataManArray *array = new DataManArray();
    array->id = KV_StrDup(array_id);
    arrays.Add(array);
    return array;
}

bool DataManDatabase::RemoveArray(const char *array_id) {
    if (array_id == nullptr)
        return false;
    for (int i = 0; i < arrays.Count(); i++) {
        if (KV_StrEqual(arrays[i]->id, array_id)) {
            DataManArray *array = arrays[i];
            arrays.Remove(i);
            delete array;
            return true;
        }
    }
    return false;
}

int DataManDatabase::GetArraySize(const char *array_id) const {
    DataManArray *array = GetArray(array_id);
    return array != nullptr ? array->GetNodeCount() : 0;
}

const char *DataManDatabase::GetValueByIndex(const char *array_id, int node_index,
                                             const char *attribute) const {
    DataManArray *array = GetArray(array_id);
    return array != nullptr ? array->GetValueByIndex(node_index, attribute) : nullptr;
}

const char *DataManDatabase::GetValue(const char *array_id, const char *node_id,
                                      const char *attribute) const {
    if (node_id == nullptr)
        return nullptr;
    DataManArray *array = GetArray(array_id);
    return array != nullptr ? array->GetValue(node_id, attribute) : nullptr;
}

void DataManDatabase::SetValue(const char *array_id, const char *node_id, const char *attribute,
                               const char *value) {
    DataManArray *array = GetArray(array_id);
    if (array == nullptr)
        array = AddArray(array_id);
    array->SetValue(node_id, attribute, value);
}

// ---------------------------------------------------------------------------------------------
// DataMan

DataMan &g_DataMan = *new DataMan();

DataMan::~DataMan() {
    for (int i = 0; i < databases.Count(); i++) {
        databases[i]->Clear();
        delete databases[i];
    }
    databases.Clear();
}

int DataMan::Find(const char *file_name) const {
    for (int i = 0; i < databases.Count(); i++) {
        if (KV_StrEqual(databases[i]->file_name, file_name))
            return i;
    }
    return -1;
}

DataManDatabase *DataMan::GetDatabase(const char *file_name) {
    if (file_name == nullptr)
        file_name = "";
    int index = Find(file_name);
    if (index >= 0)
        return databases[index];
    DataManDatabase *database = new DataManDatabase();
    database->Load(file_name);
    databases.Add(database);
    return database;
}

DataManDatabase *DataMan::GetOrCreateDatabase(const char *file_name) {
    if (file_name == nullptr)
        file_name = "";
    int index = Find(file_name);
    if (index >= 0)
        return databases[index];
    DataManDatabase *database = new DataManDatabase();
    database->file_name = KV_StrDup(file_name);
    databases.Add(database);
    return database;
}

void DataMan::UnloadDatabase(const char *file_name) {
    int index = Find(file_name);
    if (index < 0)
        return;
    DataManDatabase *database = databases[index];
    databases.Remove(index);
    database->Clear();
    delete database;
}

void DataMan::FreeDatabase(DataManDatabase *database) {
    int index = databases.Find(database);
    if (index < 0)
        return;
    databases.Remove(index);
    database->Clear();
    delete database;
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
    : num_columns(0), column_names(nullptr), file(nullptr), cell_separator(';'),
      line_separator('\n'), size(0), read_position(0) {}

CsvReader::~CsvReader() { Close(); }

bool CsvReader::Open(const char *path) {
    Close();
    if (kv == nullptr || kv->OpenFile == nullptr)
        return false;
    file = kv->OpenFile(path, "rb");
    if (file == nullptr)
        return false;
    size = file->size > 0x7fffffffu ? 0x7fffffff : (int)file->size;
    read_position = 0;

    int columns = 0;
    for (int i = 0; i < size; i++) {
        int c = kv->FileGetChar(file);
        if (c == cell_separator)
            columns++;
        if (c == line_separator) {
            columns++;
            break;
        }
    }
    kv->FileSeek(file, 0, SEEK_SET);
    column_names = columns > 0 ? (char **)calloc((size_t)columns, sizeof(char *)) : nullptr;
    if (columns > 0 && column_names == nullptr) {
        Close();
        return false;
    }
    num_columns = columns;
    char name[512];
    for (int i = 0; i < columns; i++)
        column_names[i] = KV_StrDup(ReadCell(name, 511));
    return true;
}

char *CsvReader::ReadCell(char *buffer, int max) {
    if (file == nullptr || num_columns <= 0 || buffer == nullptr || max <= 0 || IsAtEnd())
        return nullptr;
    int stored = 0;
    while (read_position < size) {
        int c = kv->FileGetChar(file);
        read_position++;
        if (c == '\r')
            continue;
        if (c == cell_separator || c == line_separator) {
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
    return index >= 0 && index < num_columns ? column_names[index] : nullptr;
}

int CsvReader::ReadInt() {
    char buffer[256];
    char *cell = ReadCell(buffer, 255);
    return cell != nullptr ? atoi(cell) : 0;
}

double CsvReader::ReadFloat() {
    char buffer[256];
    char *cell = ReadCell(buffer, 255);
    return cell != nullptr ? atof(cell) : 0.0;
}

void CsvReader::Close() {
    if (file != nullptr && kv != nullptr && kv->CloseFile != nullptr)
        kv->CloseFile(file);
    file = nullptr;
    for (int i = 0; i < num_columns; i++)
        KV_Free(column_names[i]);
    free(column_names);
    column_names = nullptr;
    num_columns = 0;
}
