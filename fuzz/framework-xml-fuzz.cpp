// The framework XML reader and database loader. The first input byte chooses whether the rest is
// served as it is or wrapped as a scrambled data file, so both paths of XMLReader::Open run. A
// loaded database must survive its own writer and loader unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data-man.h"
#include "framework-xml-reader.h"
#include "fuzz-files.h"
#include "scrambled-file.h"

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

static int CountNamed(const DataManNode *node, const char *name) {
    int n = 0;
    for (int i = 0; i < node->GetAttributeCount(); i++)
        n += strcmp(node->GetAttributeName(i), name) == 0;
    return n;
}

// Names the writer cannot spell back and nodes with more than one DATA or more attributes than one
// element holds are not compared.
static bool RoundTrips(const DataManDatabase &db) {
    for (int a = 0; a < db.GetArrayCount(); a++) {
        DataManArray *array = db.GetArrayByIndex(a);
        for (int i = 0; i < array->GetAttributeCount(); i++) {
            if (!IsPlainName(array->GetAttributeName(i)))
                return false;
        }
        if (array->GetAttributeCount() >= XML_MAX_ATTRIBUTES)
            return false;
        for (int n = 0; n < array->GetNodeCount(); n++) {
            DataManNode *node = array->GetNodeByIndex(n);
            int count = node->GetAttributeCount();
            if (count > XML_MAX_ATTRIBUTES || CountNamed(node, "DATA") > 1)
                return false;
            for (int i = 0; i < count; i++) {
                if (!IsPlainName(node->GetAttributeName(i)))
                    return false;
            }
        }
    }
    return true;
}

static bool SameText(const char *a, const char *b) {
    return (a == nullptr || b == nullptr) ? a == b : strcmp(a, b) == 0;
}

// The element text of a node loads back last, so DATA is compared by name and the other pairs
// in order.
static bool SameNode(const DataManNode *p, const DataManNode *q) {
    if (p->GetAttributeCount() != q->GetAttributeCount() ||
        !SameText(p->GetAttribute("DATA"), q->GetAttribute("DATA")))
        return false;
    int i = 0, j = 0;
    for (;;) {
        while (i < p->GetAttributeCount() && strcmp(p->GetAttributeName(i), "DATA") == 0)
            i++;
        while (j < q->GetAttributeCount() && strcmp(q->GetAttributeName(j), "DATA") == 0)
            j++;
        if (i >= p->GetAttributeCount() || j >= q->GetAttributeCount())
            return i >= p->GetAttributeCount() && j >= q->GetAttributeCount();
        if (!SameText(p->GetAttributeName(i), q->GetAttributeName(j)) ||
            !SameText(p->GetAttributeValue(i), q->GetAttributeValue(j)))
            return false;
        i++;
        j++;
    }
}

static void CheckSame(const DataManDatabase &a, const DataManDatabase &b) {
    bool same = a.GetArrayCount() == b.GetArrayCount();
    for (int i = 0; same && i < a.GetArrayCount(); i++) {
        DataManArray *x = a.GetArrayByIndex(i);
        DataManArray *y = b.GetArrayByIndex(i);
        same = SameText(x->GetId(), y->GetId()) && x->GetNodeCount() == y->GetNodeCount() &&
               x->GetAttributeCount() == y->GetAttributeCount();
        for (int k = 0; same && k < x->GetAttributeCount(); k++)
            same = SameText(x->GetAttributeName(k), y->GetAttributeName(k)) &&
                   SameText(x->GetAttributeValue(k), y->GetAttributeValue(k));
        for (int n = 0; same && n < x->GetNodeCount(); n++)
            same = SameNode(x->GetNodeByIndex(n), y->GetNodeByIndex(n));
    }
    if (!same) {
        fprintf(stderr, "framework database changed across save and load\n");
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Up to past the reader's token limit (tools/fuzz gives one run such inputs); the round trip
    // below only for inputs whose values cannot outgrow that limit once escaped.
    if (size < 1 || size > (24u << 20))
        return 0;
    fuzz_files::Install();
    bool scramble = (data[0] & 1) != 0;
    data++;
    size--;

    char *scrambled = nullptr;
    size_t served_size = size;
    const uint8_t *served = data;
    if (scramble) {
        scrambled = ScrambleBuffer(data, size, &served_size);
        if (scrambled == nullptr)
            return 0;
        served = (const uint8_t *)scrambled;
    }

    fuzz_files::Serve(served, served_size);
    XMLReader reader;
    if (reader.Open("fuzz-input.xml")) {
        while (!reader.IsAtEnd())
            reader.NextElement();
    }

    fuzz_files::Serve(served, served_size);
    DataManDatabase db;
    db.LoadXml("fuzz-input.xml");
    if (size <= (1u << 20) && RoundTrips(db)) {
        DataManTextBuffer *text = db.ToXmlText();
        if (text != nullptr) {
            fuzz_files::Serve((const uint8_t *)text->GetData(), (size_t)text->GetLength());
            DataManDatabase again;
            again.LoadXml("again.xml");
            CheckSame(db, again);
            again.Clear();
            delete text;
        }
    }
    db.Clear();
    free(scrambled);
    return 0;
}
