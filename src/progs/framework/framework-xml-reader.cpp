/*
 * Supplies the engine tokenizer with text from a file or from memory, then returns each parsed
 * element through one record that the next call overwrites.
 */
#include "framework-xml-reader.h"

#include <cstdlib>
#include <cstring>

#include "scrambled-file.h"

static const KV_XMLDialect framework_xml_dialect = {"XMLReader", "XML", true, false};

XMLReader::XMLReader() : KV_XMLTokenizer(framework_xml_dialect) {
    memset(&element_, 0, sizeof(element_));
}

bool XMLReader::Open(const char *path, bool (*give_up)()) {
    if (!BeginOpen(path))
        return false;
    if (!ReadThroughFileSystem(path, give_up))
        return false;
    if (IsScrambledBuffer(TextData(), (size_t)size_)) {
        size_t plain_size = 0;
        char *plain = DescrambleBuffer(TextData(), (size_t)size_, &plain_size, give_up);
        // The size must fit the int cast below; free accepts the null of a failed or abandoned
        // descramble.
        if (plain == nullptr || plain_size > 0x7ffffffe) {
            free(plain);
            AdoptText(nullptr, 0);
            return false;
        }
        AdoptText(plain, (int)plain_size);
    }
    // Checked only now, since the '<' is expected in the plain text, not in the scrambled bytes.
    return CheckFirstCharacter(path);
}

bool XMLReader::OpenFromMemory(const void *data, int length) {
    return CopyText(data, length, "FromMem");
}

XMLElement *XMLReader::NextElement() {
    if (!ReadElement(&element_.name, &element_.num_attributes, element_.attribute_names,
                     element_.attribute_values, XML_MAX_ATTRIBUTES, &element_.closing,
                     &element_.empty_tag))
        return nullptr;
    return &element_;
}
