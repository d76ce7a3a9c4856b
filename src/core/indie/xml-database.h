// What the engine's database (KV_DataMan) and the framework's (DataMan) have in common: the
// lookups by id over their lists of arrays and nodes, the registry of databases by file name, and
// the walk that turns the elements of a file in the engine XML shape into arrays and nodes. Each
// database keeps its own types and says where it differs (letter case of names, array
// attributes, message endings) through the rules below.
// No locks here: the two registries take their own lock around the registry helpers; a database
// belongs to one changing thread at a time, as the callers say.
#pragma once

#include <cstdio>

#include "korva-interface.h"
#include "korva-string.h"
#include "korva-types.h"

// Replaces an owned text by a copy of text (null becomes "").
void KV_ReplaceOwnedText(char **slot, const char *text);
// True when the last four characters of path are ending, letters compared without case.
bool KV_HasFileEnding(const char *path, const char *ending);
// Exact comparison, or without regard to case; null never equals anything.
bool KV_DataNameEquals(const char *a, const char *b, bool ignore_case);

// --- Lists of arrays, nodes and databases
// ---------------------------------------------------------

// The helpers below reach an item's id and a database's file name through KV_DataIdOf,
// KV_DataFileNameOf and KV_NameDatabase, which each database type declares beside itself
// (engine-database.h, the framework's data-man.h); the calls find them by the argument's type.

// Index of the first item whose id equals id exactly; -1 for a null id or none.
template <class T> int KV_FindDataById(const DynArray<T *> &list, const char *id) {
    if (id == nullptr)
        return -1;
    for (int i = 0; i < list.Count(); i++) {
        if (KV_StrEqual(KV_DataIdOf(list[i]), id))
            return i;
    }
    return -1;
}

// As KV_FindDataById, except that a null id finds the first item without id (arrays loaded from
// tags or CSV files without one).
template <class T> int KV_FindDataArray(const DynArray<T *> &list, const char *id) {
    if (id != nullptr)
        return KV_FindDataById(list, id);
    for (int i = 0; i < list.Count(); i++) {
        if (KV_DataIdOf(list[i]) == nullptr)
            return i;
    }
    return -1;
}

template <class T> T *KV_DataItemAt(const DynArray<T *> &list, int index) {
    return index >= 0 && index < list.Count() ? list[index] : nullptr;
}

// Takes the item at index out of the list and deletes it; false outside the list.
template <class T> bool KV_DeleteDataItem(DynArray<T *> &list, int index) {
    if (index < 0 || index >= list.Count())
        return false;
    T *item = list[index];
    list.Remove(index);
    delete item;
    return true;
}

// The node of that id, or a new one appended whose only attribute is ("id", id); a null id always
// appends a node without id.
template <class Node> Node *KV_AddDataNode(DynArray<Node *> &nodes, const char *id) {
    int index = KV_FindDataById(nodes, id);
    if (index >= 0)
        return nodes[index];
    Node *node = new Node();
    if (id != nullptr)
        node->SetAttribute("id", id);
    nodes.Add(node);
    return node;
}

// --- Reading values through a database
// -------------------------------------------------------------- Database is KV_DataMan or
// DataManDatabase: GetArray, AddArray, and arrays whose nodes answer GetAttribute.

template <class Database> int KV_DataArraySize(const Database &db, const char *array_id) {
    auto *array = db.GetArray(array_id);
    return array != nullptr ? array->GetNodeCount() : 0;
}

template <class Database>
const char *KV_DataValueByIndex(const Database &db, const char *array_id, int node_index,
                                const char *attribute) {
    auto *array = db.GetArray(array_id);
    auto *node = array != nullptr ? array->GetNodeByIndex(node_index) : nullptr;
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

template <class Database>
const char *KV_DataValue(const Database &db, const char *array_id, const char *node_id,
                         const char *attribute) {
    if (node_id == nullptr)
        return nullptr;
    auto *array = db.GetArray(array_id);
    auto *node = array != nullptr ? array->GetNode(node_id) : nullptr;
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

// The array is created (appended) when missing; a null node id changes nothing else.
template <class Database>
void KV_SetDataValue(Database &db, const char *array_id, const char *node_id, const char *attribute,
                     const char *value) {
    auto *array = db.GetArray(array_id);
    if (array == nullptr)
        array = db.AddArray(array_id);
    array->SetValue(node_id, attribute, value);
}

// --- The registry
// ---------------------------------------------------------------------------------

// Index of the first database named file_name; databases without a name are passed over.
template <class Database>
int KV_FindDatabase(const DynArray<Database *> &list, const char *file_name, bool ignore_case) {
    for (int i = 0; i < list.Count(); i++) {
        if (KV_DataNameEquals(KV_DataFileNameOf(list[i]), file_name, ignore_case))
            return i;
    }
    return -1;
}

// A file that does not load leaves an empty database behind for the caller that asked for it.
// Registered for good, it would keep every name ever asked for, and scripts ask by names they make
// up: a registry that keeps a list of such databases (failed) keeps only the newest
// KV_FAILED_LOADS_KEPT of them registered, each while nothing has been written to it; an older one
// that is still empty goes, unless may_free says it must stay (a manager holds it). A caller keeps
// such a database for its call only, or holds it.
const int KV_FAILED_LOADS_KEPT = 16;

// Takes the database at index out of the list (and out of failed), clears and deletes it.
template <class Database>
void KV_FreeDatabaseAt(DynArray<Database *> &list, int index,
                       DynArray<Database *> *failed = nullptr) {
    if (index < 0 || index >= list.Count())
        return;
    Database *database = list[index];
    list.Remove(index);
    if (failed != nullptr && failed->Find(database) >= 0)
        failed->Remove(failed->Find(database));
    database->Clear();
    delete database;
}

// Makes room in failed for one more: a database written to since is no failed one any more, and
// the oldest still-empty ones go until fewer than KV_FAILED_LOADS_KEPT are left (or none may).
template <class Database>
void KV_ForgetFailedLoads(DynArray<Database *> &list, DynArray<Database *> &failed,
                          bool (*may_free)(const Database *)) {
    for (int i = failed.Count() - 1; i >= 0; i--) {
        if (failed[i]->GetArrayCount() > 0)
            failed.Remove(i);
    }
    for (int i = 0; failed.Count() >= KV_FAILED_LOADS_KEPT && i < failed.Count();) {
        Database *old = failed[i];
        if (may_free != nullptr && !may_free(old)) {
            i++;
            continue;
        }
        KV_FreeDatabaseAt(list, list.Find(old), &failed);
    }
}

// The registered database of that name, else a new one appended under it: loaded with
// Database::Load when load is set (and kept, empty, when that fails: see failed above), else left
// empty.
template <class Database>
Database *KV_GetDatabase(DynArray<Database *> &list, const char *file_name, bool ignore_case,
                         bool load, DynArray<Database *> *failed = nullptr,
                         bool (*may_free)(const Database *) = nullptr) {
    if (file_name == nullptr)
        file_name = "";
    int index = KV_FindDatabase(list, file_name, ignore_case);
    if (index >= 0)
        return list[index];
    Database *database = new Database();
    if (!load) {
        KV_NameDatabase(database, file_name);
    } else if (!database->Load(file_name) && failed != nullptr) {
        KV_ForgetFailedLoads(list, *failed, may_free);
        failed->Add(database);
    }
    list.Add(database);
    return database;
}

// --- Loading
// ------------------------------------------------------------------------------------------

// Where the two loaders differ.
struct KV_XMLDatabaseRules {
    // "array" at the top level and the attribute "id" on array and node tags match without
    // regard to case.
    bool ignore_case;
    // An array takes its first "id" attribute (else the last one, a later one replacing).
    bool first_array_id;
    // Appended to the loader's popups ("" or "\n").
    const char *message_end;
};

// The value of the first (or last) attribute of an element named name.
template <class Element>
const char *KV_XMLElementAttribute(const Element *element, const char *name, bool ignore_case,
                                   bool last) {
    const char *found = nullptr;
    for (int i = 0; i < element->num_attributes; i++) {
        if (KV_DataNameEquals(element->attribute_names[i], name, ignore_case)) {
            found = element->attribute_values[i];
            if (!last)
                break;
        }
    }
    return found;
}

// "</name>", as opposed to an empty tag "<name/>" that stands for an element of its own.
template <class Element> bool KV_XMLIsClosingTag(const Element *element) {
    return element->closing && !element->empty_tag;
}

// Reads the arrays of an opened reader into a database, after skipping the declaration and the
// root element. Builder makes the database's own objects:
//   Array *AddLoadedArray(const char *id)          appended; id may be null
//   void SetLoadedArrayAttribute(Array *, name, value)
//   Node *AddLoadedNode(Array *, const char *id, const Element *)   appended, with every
//                                                   attribute of the tag in order; id may be null
//   void AddLoadedNodeText(Node *, const char *text) one more attribute "DATA"
// Counts what it made into *array_count and *node_count. Parts of a file that do not fit the
// shape are reported as level-1 popups and passed over.
template <class Reader, class Builder>
void KV_ReadXMLDatabase(Reader &reader, Builder &builder, const KV_XMLDatabaseRules &rules,
                        const char *path, int *array_count, int *node_count) {
    reader.NextElement();
    reader.NextElement();
    while (!reader.IsAtEnd()) {
        auto *element = reader.NextElement();
        if (element == nullptr || element->name == nullptr || element->closing ||
            !KV_DataNameEquals(element->name, "array", rules.ignore_case))
            continue;
        auto *array = builder.AddLoadedArray(
            KV_XMLElementAttribute(element, "id", rules.ignore_case, !rules.first_array_id));
        for (int i = 0; i < element->num_attributes; i++) {
            if (!KV_DataNameEquals(element->attribute_names[i], "id", rules.ignore_case))
                builder.SetLoadedArrayAttribute(array, element->attribute_names[i],
                                                element->attribute_values[i]);
        }
        (*array_count)++;

        // The array's content, with one element of look-ahead after each node.
        decltype(element) ahead = nullptr;
        bool closed = false;
        while (ahead != nullptr || !reader.IsAtEnd()) {
            auto *item = ahead;
            ahead = nullptr;
            if (item == nullptr) {
                item = reader.NextElement();
                if (item == nullptr)
                    break;
            }
            if (KV_StrEqual(item->name, "array")) {
                if (item->closing) {
                    closed = true;
                    break;
                }
                continue;
            }
            if (!KV_StrEqual(item->name, "node")) {
                if (kv != nullptr && kv->Popup != nullptr)
                    kv->Popup(1,
                              "Dataman: in '%s' is expecting to find two three types of "
                              "elements inside root: 'array' and 'node'. '%s' is not one of "
                              "them.",
                              path, item->name != nullptr ? item->name : "DATA");
                continue;
            }
            // A stray "</node>" ends nothing; "<node/>" is a node, with attributes or without.
            if (KV_XMLIsClosingTag(item))
                continue;
            auto *node = builder.AddLoadedNode(
                array, KV_XMLElementAttribute(item, "id", rules.ignore_case, true), item);
            (*node_count)++;

            ahead = reader.NextElement();
            if (ahead == nullptr) {
                if (kv != nullptr && kv->Popup != nullptr)
                    kv->Popup(1, "Dataman error parsing file '%s' after node #%d with id '%s'.%s",
                              path, *node_count,
                              KV_DataIdOf(node) != nullptr ? KV_DataIdOf(node) : "",
                              rules.message_end);
                break;
            }
            if (ahead->name == nullptr && ahead->num_attributes == 1 &&
                KV_StrEqual(ahead->attribute_names[0], "DATA")) {
                builder.AddLoadedNodeText(node, ahead->attribute_values[0]);
                // The node's closing tag goes with its text; anything else is read as usual, so
                // a node whose closing tag is missing does not take the next node with it.
                ahead = reader.NextElement();
            }
            if (ahead != nullptr && KV_StrEqual(ahead->name, "node") && KV_XMLIsClosingTag(ahead))
                ahead = nullptr;
        }
        if (!closed && reader.IsAtEnd()) {
            char reason[128];
            snprintf(reason, sizeof(reason), "the text ends inside the array '%.64s'",
                     KV_DataIdOf(array) != nullptr ? KV_DataIdOf(array) : "");
            reader.NoteProblem(reason, reader.CurrentLine());
        }
    }
}
