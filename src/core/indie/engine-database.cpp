#include "engine-database.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "atomic-file.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "xml-reader.h"

// Messages go through the log services once the interface table exists; before that the reader
// prints its own reports and the database stays quiet.
#define KV_DB_POPUP(...)                                                                           \
    do {                                                                                           \
        if (kv != nullptr && kv->Popup != nullptr)                                                 \
            kv->Popup(1, __VA_ARGS__);                                                             \
    } while (0)

static void AppendPair(EngineDataNode *node, const char *name, const char *value);

static void ReplaceText(char **slot, const char *text) {
    char *copy = KV_StrDup(text);
    KV_Free(*slot);
    *slot = copy;
}

// ---------------------------------------------------------------------------------------------
// EngineDataPair

EngineDataPair::EngineDataPair() : name(nullptr), value(nullptr) {}

EngineDataPair::EngineDataPair(const EngineDataPair &other)
    : name(KV_StrDup(other.name)), value(KV_StrDup(other.value)) {}

EngineDataPair &EngineDataPair::operator=(const EngineDataPair &other) {
    if (this != &other) {
        ReplaceText(&name, other.name);
        ReplaceText(&value, other.value);
    }
    return *this;
}

EngineDataPair::~EngineDataPair() {
    KV_Free(name);
    KV_Free(value);
}

void EngineDataPair::SetValue(const char *text) {
    if (text != nullptr)
        ReplaceText(&value, text);
}

void EngineDataPair::SetInt(int n) {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%d", n);
    SetValue(buffer);
}

int EngineDataPair::GetInt() const { return value != nullptr ? atoi(value) : 0; }

void EngineDataPair::SetFloat(float x) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%g", (double)x);
    SetValue(buffer);
}

float EngineDataPair::GetFloat() const { return value != nullptr ? (float)atof(value) : 0.0f; }

// ---------------------------------------------------------------------------------------------
// EngineDataNode

EngineDataNode::EngineDataNode() : id(nullptr), attributes(nullptr), num_attributes(0) {}

EngineDataNode::~EngineDataNode() {
    KV_Free(id);
    delete[] attributes;
}

const char *EngineDataNode::GetAttribute(const char *name) const {
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < num_attributes; i++) {
        if (KV_StrEqual(attributes[i].name, name))
            return attributes[i].value;
    }
    return nullptr;
}

void EngineDataNode::SetAttribute(const char *name, const char *value) {
    if (name == nullptr)
        return;
    if (strcmp(name, "id") == 0)
        ReplaceText(&id, value);
    for (int i = 0; i < num_attributes; i++) {
        if (KV_StrEqual(attributes[i].name, name)) {
            attributes[i].SetValue(value);
            return;
        }
    }
    AppendPair(this, name, value);
}

bool EngineDataNode::RemoveAttribute(const char *name) {
    if (name == nullptr)
        return false;
    for (int i = 0; i < num_attributes; i++) {
        if (!KV_StrEqual(attributes[i].name, name))
            continue;
        KV_Free(attributes[i].name);
        KV_Free(attributes[i].value);
        for (int j = i; j < num_attributes - 1; j++) {
            attributes[j].name = attributes[j + 1].name;
            attributes[j].value = attributes[j + 1].value;
        }
        attributes[num_attributes - 1].name = nullptr;
        attributes[num_attributes - 1].value = nullptr;
        num_attributes--;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// EngineDataArray

EngineDataArray::EngineDataArray() : id(nullptr) {}

EngineDataArray::~EngineDataArray() {
    KV_Free(id);
    nodes.DeleteAll();
}

EngineDataNode *EngineDataArray::GetNode(const char *node_id) const {
    if (node_id == nullptr)
        return nullptr;
    for (int i = 0; i < nodes.Count(); i++) {
        if (KV_StrEqual(nodes[i]->id, node_id))
            return nodes[i];
    }
    return nullptr;
}

EngineDataNode *EngineDataArray::GetNodeByIndex(int index) const {
    if (index < 0 || index >= nodes.Count())
        return nullptr;
    return nodes[index];
}

EngineDataNode *EngineDataArray::AddNode(const char *node_id) {
    EngineDataNode *node = GetNode(node_id);
    if (node != nullptr)
        return node;
    node = new EngineDataNode();
    if (node_id != nullptr)
        node->SetAttribute("id", node_id);
    nodes.Add(node);
    return node;
}

void EngineDataArray::SetValue(const char *node_id, const char *attribute, const char *value) {
    if (node_id == nullptr)
        return;
    AddNode(node_id)->SetAttribute(attribute, value);
}

bool EngineDataArray::RemoveNode(const char *node_id) {
    if (node_id == nullptr)
        return false;
    for (int i = 0; i < nodes.Count(); i++) {
        if (KV_StrEqual(nodes[i]->id, node_id)) {
            EngineDataNode *node = nodes[i];
            nodes.Remove(i);
            delete node;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// KV_DataMan

KV_DataMan::KV_DataMan() : file_name(nullptr) {}

KV_DataMan::~KV_DataMan() { KV_Free(file_name); }

static bool HasXmlEnding(const char *path) {
    size_t n = strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".xml") == 0;
}

bool KV_DataMan::Load(const char *path) {
    ReplaceText(&file_name, path);
    if (path == nullptr || strlen(path) <= 3)
        return false;
    if (HasXmlEnding(path))
        return LoadXml(path);
    KV_DB_POPUP("Unknown database file type '%s'.\nSupported formats are: .xml", path);
    return false;
}

static bool IsTextElement(const KV_XMLElement *element) { return element->name == nullptr; }

static const char *AttributeNoCase(const KV_XMLElement *element, const char *name, bool last) {
    const char *found = nullptr;
    for (int i = 0; i < element->num_attributes; i++) {
        if (KV_StrEqualNoCase(element->attribute_names[i], name)) {
            found = element->attribute_values[i];
            if (!last)
                break;
        }
    }
    return found;
}

// One more pair at the end, also when a pair of that name exists (a loaded node keeps every
// attribute of its tag, and its text after them).
static void AppendPair(EngineDataNode *node, const char *name, const char *value) {
    EngineDataPair *grown = new (std::nothrow) EngineDataPair[node->num_attributes + 1];
    if (grown == nullptr)
        return;
    for (int i = 0; i < node->num_attributes; i++) {
        grown[i].name = node->attributes[i].name;
        grown[i].value = node->attributes[i].value;
        node->attributes[i].name = nullptr;
        node->attributes[i].value = nullptr;
    }
    grown[node->num_attributes].name = KV_StrDup(name);
    grown[node->num_attributes].value = KV_StrDup(value);
    delete[] node->attributes;
    node->attributes = grown;
    node->num_attributes++;
}

void KV_DataMan::ReadArrayContent(KV_XMLReader &reader, EngineDataArray *array, const char *path,
                                  int *node_count) {
    KV_XMLElement *ahead = nullptr;
    while (!reader.IsAtEnd()) {
        KV_XMLElement *element = ahead;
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
            EngineDataNode *node = new EngineDataNode();
            const char *node_id = AttributeNoCase(element, "id", true);
            if (node_id != nullptr)
                node->id = KV_StrDup(node_id);
            EngineDataPair *pairs =
                element->num_attributes > 0 ? new EngineDataPair[element->num_attributes] : nullptr;
            for (int i = 0; i < element->num_attributes; i++) {
                pairs[i].name = KV_StrDup(element->attribute_names[i]);
                pairs[i].value = KV_StrDup(element->attribute_values[i]);
            }
            node->attributes = pairs;
            node->num_attributes = element->num_attributes;
            array->nodes.Add(node);
            (*node_count)++;

            ahead = reader.NextElement();
            if (ahead == nullptr) {
                KV_DB_POPUP("Dataman error parsing file '%s' after node #%d with id '%s'.", path,
                            *node_count, node->id != nullptr ? node->id : "");
                return;
            }
            if (IsTextElement(ahead) && ahead->num_attributes == 1 &&
                KV_StrEqual(ahead->attribute_names[0], "DATA")) {
                AppendPair(node, "DATA", ahead->attribute_values[0]);
                reader.NextElement(); // the node's closing tag
                ahead = nullptr;
            }
            continue;
        }
        KV_DB_POPUP("Dataman: in '%s' is expecting to find two three types of elements inside "
                    "root: 'array' and 'node'. '%s' is not one of them.",
                    path, element->name != nullptr ? element->name : "DATA");
    }
}

bool KV_DataMan::LoadXml(const char *path) {
    KV_XMLReader reader;
    if (!reader.Open(path, kv == nullptr)) {
        KV_DB_POPUP("KV_XML Array File '%s' not found!", file_name != nullptr ? file_name : path);
        return false;
    }
    // The declaration and the root element.
    reader.NextElement();
    reader.NextElement();

    int array_count = 0;
    int node_count = 0;
    while (!reader.IsAtEnd()) {
        KV_XMLElement *element = reader.NextElement();
        if (element == nullptr || IsTextElement(element) || element->closing ||
            !KV_StrEqualNoCase(element->name, "array"))
            continue;
        EngineDataArray *array = new EngineDataArray();
        const char *array_id = AttributeNoCase(element, "id", false);
        if (array_id != nullptr)
            array->id = KV_StrDup(array_id);
        arrays.Add(array);
        array_count++;
        ReadArrayContent(reader, array, path, &node_count);
    }
    if (kv != nullptr && kv->Print != nullptr)
        kv->Print("%d Arrays loaded with total %d nodes.", array_count, node_count);
    return true;
}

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

static bool AppendEscaped(ByteBuffer &out, const char *value) {
    size_t n = KV_XMLEscapeValue(value, false, nullptr);
    if (n > 0x3fffffff || !out.Reserve(out.length + (int)n + 1))
        return false;
    KV_XMLEscapeValue(value, false, out.data + out.length);
    out.length += (int)n;
    out.data[out.length] = 0;
    return true;
}

char *KV_DataMan::ToXmlText(int *length) const {
    ByteBuffer out;
    bool ok = AppendText(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");
    for (int a = 0; ok && a < arrays.Count(); a++) {
        const EngineDataArray *array = arrays[a];
        // An array without id is written without the attribute, so it loads back without one.
        if (array->id != nullptr) {
            ok = AppendText(out, "\n\t<array id=\"") && AppendEscaped(out, array->id) &&
                 AppendText(out, "\">\n");
        } else {
            ok = AppendText(out, "\n\t<array>\n");
        }
        for (int n = 0; ok && n < array->nodes.Count(); n++) {
            const EngineDataNode *node = array->nodes[n];
            bool long_node = node->num_attributes > 3;
            ok = AppendText(out, "\t\t<node ");
            for (int i = 0; ok && i < node->num_attributes; i++) {
                ok = AppendText(out, node->attributes[i].name) && AppendText(out, "=\"") &&
                     AppendEscaped(out, node->attributes[i].value) && AppendText(out, "\" ");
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
    char *text = (char *)malloc((size_t)out.length + 1);
    if (text == nullptr)
        return nullptr;
    memcpy(text, out.data, (size_t)out.length + 1);
    if (length != nullptr)
        *length = out.length;
    return text;
}

bool KV_DataMan::SaveXml(const char *path) {
    int length = 0;
    char *text = ToXmlText(&length);
    bool ok = text != nullptr && KV_WriteFileAtomically(path, text, (size_t)length);
    free(text);
    if (!ok)
        KV_DB_POPUP("Unable to open file '%s' for writing.", path != nullptr ? path : "");
    return ok;
}

void KV_DataMan::Clear() {
    arrays.DeleteAll();
    KV_Free(file_name);
    file_name = nullptr;
}

EngineDataArray *KV_DataMan::GetArray(const char *array_id) const {
    for (int i = 0; i < arrays.Count(); i++) {
        if (array_id == nullptr ? arrays[i]->id == nullptr : KV_StrEqual(arrays[i]->id, array_id))
            return arrays[i];
    }
    return nullptr;
}

EngineDataArray *KV_DataMan::GetArrayByIndex(int index) const {
    if (index < 0 || index >= arrays.Count())
        return nullptr;
    return arrays[index];
}

EngineDataArray *KV_DataMan::AddArray(const char *array_id) {
    EngineDataArray *array = new EngineDataArray();
    array->id = KV_StrDup(array_id);
    arrays.Add(array);
    return array;
}

bool KV_DataMan::RemoveArray(const char *array_id) {
    if (array_id == nullptr)
        return false;
    for (int i = 0; i < arrays.Count(); i++) {
        if (KV_StrEqual(arrays[i]->id, array_id)) {
            EngineDataArray *array = arrays[i];
            arrays.Remove(i);
            delete array;
            return true;
        }
    }
    return false;
}

int KV_DataMan::GetArraySize(const char *array_id) const {
    EngineDataArray *array = GetArray(array_id);
    return array != nullptr ? array->GetNodeCount() : 0;
}

const char *KV_DataMan::GetValueByIndex(const char *array_id, int node_index,
                                        const char *attribute) const {
    EngineDataArray *array = GetArray(array_id);
    EngineDataNode *node = array != nullptr ? array->GetNodeByIndex(node_index) : nullptr;
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

const char *KV_DataMan::GetValue(const char *array_id, const char *node_id,
                                 const char *attribute) const {
    if (node_id == nullptr)
        return nullptr;
    EngineDataArray *array = GetArray(array_id);
    EngineDataNode *node = array != nullptr ? array->GetNode(node_id) : nullptr;
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

void KV_DataMan::SetValue(const char *array_id, const char *node_id, const char *attribute,
                          const char *value) {
    EngineDataArray *array = GetArray(array_id);
    if (array == nullptr)
        array = AddArray(array_id);
    array->SetValue(node_id, attribute, value);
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

static KV_DataManList *ListOrCore(KV_DataManList *list) {
    return list != nullptr ? list : &kv_dataman_list;
}

static int FindDataMan(KV_DataManList *list, const char *file_name) {
    for (int i = 0; i < list->Count(); i++) {
        const char *name = (*list)[i]->file_name;
        if (name != nullptr && KV_StrEqualNoCase(name, file_name))
            return i;
    }
    return -1;
}

KV_DataMan *KVI_GetDataMan(KV_DataManList *list, const char *file_name) {
    list = ListOrCore(list);
    int index = FindDataMan(list, file_name);
    if (index >= 0)
        return (*list)[index];
    KV_DataMan *database = new KV_DataMan();
    database->Load(file_name);
    list->Add(database);
    return database;
}

KV_DataMan *KVI_GetOrCreateDataMan(KV_DataManList *list, const char *file_name) {
    list = ListOrCore(list);
    int index = FindDataMan(list, file_name);
    if (index >= 0)
        return (*list)[index];
    KV_DataMan *database = new KV_DataMan();
    database->file_name = KV_StrDup(file_name);
    list->Add(database);
    return database;
}

void KVI_FreeDataMan(KV_DataManList *list, const char *file_name) {
    list = ListOrCore(list);
    int index = FindDataMan(list, file_name);
    if (index < 0)
        return;
    KV_DataMan *database = (*list)[index];
    list->Remove(index);
    database->Clear();
    delete database;
}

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
