// The engine XML reader element by element, then the engine database's loader on the same text;
// a loaded database must survive its own writer and loader unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine-database.h"
#include "fuzz-files.h"
#include "xml-reader.h"

static bool IsPlainName(const char *name) {
    if (name == nullptr || name[0] == 0)
        return false;
    for (const char *p = name; *p != 0; p++) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// Databases whose names the writer cannot spell back, or whose nodes the shape cannot carry
// (more attributes than one element can hold), are not compared.
static bool RoundTrips(const KV_DataMan &db) {
    for (int a = 0; a < db.GetArrayCount(); a++) {
        EngineDataArray *array = db.GetArrayByIndex(a);
        for (int n = 0; n < array->GetNodeCount(); n++) {
            EngineDataNode *node = array->GetNodeByIndex(n);
            if (node->GetAttributeCount() > KV_XML_MAX_ATTRIBUTES)
                return false;
            for (int i = 0; i < node->GetAttributeCount(); i++) {
                if (!IsPlainName(node->GetAttributeAt(i)->GetName()))
                    return false;
            }
        }
    }
    return true;
}

static void CheckSame(const KV_DataMan &a, const KV_DataMan &b) {
    bool same = a.GetArrayCount() == b.GetArrayCount();
    for (int i = 0; same && i < a.GetArrayCount(); i++) {
        EngineDataArray *x = a.GetArrayByIndex(i);
        EngineDataArray *y = b.GetArrayByIndex(i);
        same = (x->GetId() == nullptr) == (y->GetId() == nullptr) &&
               (x->GetId() == nullptr || strcmp(x->GetId(), y->GetId()) == 0) &&
               x->GetNodeCount() == y->GetNodeCount();
        for (int n = 0; same && n < x->GetNodeCount(); n++) {
            EngineDataNode *p = x->GetNodeByIndex(n);
            EngineDataNode *q = y->GetNodeByIndex(n);
            same = p->GetAttributeCount() == q->GetAttributeCount();
            for (int k = 0; same && k < p->GetAttributeCount(); k++)
                same =
                    strcmp(p->GetAttributeAt(k)->GetName(), q->GetAttributeAt(k)->GetName()) == 0 &&
                    strcmp(p->GetAttributeAt(k)->GetValue(), q->GetAttributeAt(k)->GetValue()) == 0;
        }
    }
    if (!same) {
        fprintf(stderr, "engine database changed across save and load\n");
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Up to past the reader's token limit (tools/fuzz gives one run such inputs); the round trip
    // below only for inputs whose values cannot outgrow that limit once escaped.
    if (size > (24u << 20))
        return 0;
    fuzz_files::Install();

    KV_XMLReader reader;
    if (reader.OpenFromMemory(data, (int)size)) {
        while (!reader.IsAtEnd()) {
            KV_XMLElement *e = reader.NextElement();
            if (e == nullptr)
                continue;
            for (int i = 0; i < e->num_attributes; i++) {
                volatile size_t n = strlen(e->attribute_names[i]) + strlen(e->attribute_values[i]);
                (void)n;
            }
        }
    }

    fuzz_files::Serve(data, size);
    KV_DataMan db;
    db.LoadXml("fuzz-input.xml");
    if (size <= (1u << 20) && RoundTrips(db)) {
        int length = 0;
        char *text = db.ToXmlText(&length);
        if (text != nullptr) {
            fuzz_files::Serve((const uint8_t *)text, (size_t)length);
            KV_DataMan again;
            again.LoadXml("again.xml");
            CheckSame(db, again);
            again.Clear();
            free(text);
        }
    }
    db.Clear();
    return 0;
}
