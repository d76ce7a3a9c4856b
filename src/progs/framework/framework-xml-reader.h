// The framework's XML reader: the engine tokenizer with the framework's dialect. It reads only
// through the virtual file system, opens scrambled data files transparently, keeps up to 256
// attributes per element and decodes &quot; and &amp; in values. A reader belongs to one loader
// on one thread.
#pragma once

#include "xml-reader.h"

const int XML_MAX_ATTRIBUTES = 256;

// Same rules as KV_XMLElement: strings point into the reader and live until the next element.
struct XMLElement {
    char *name;
    int num_attributes;
    char *attribute_names[XML_MAX_ATTRIBUTES];
    char *attribute_values[XML_MAX_ATTRIBUTES];
    unsigned char closing;
    unsigned char empty_tag;
};

class XMLReader : public KV_XMLTokenizer {
  public:
    XMLReader();

    // Reads the whole file through kv->OpenFile and descrambles it when it is a scrambled data
    // file; false when it cannot be read, fails its checks or does not start with '<', and when
    // give_up, asked between pieces of a few MiB of a big file, says to stop.
    bool Open(const char *path, bool (*give_up)() = nullptr);
    // A copy of length bytes under the name "FromMem"; false below 4 bytes. Not descrambled.
    bool OpenFromMemory(const void *data, int length);
    XMLElement *NextElement();

  private:
    XMLElement element_;
};
