/*
 * Builds a package in one string, appending the parts in file order and noting each member's
 * offset, then fills in the two header words that depend on what follows.
 */
#include "pak-builder.h"

#include <cstdint>

void PutPakWord(std::string *data, size_t position, uint32_t value) {
    for (int i = 0; i < 4; i++)
        (*data)[position + i] = (char)((value >> (8 * i)) & 0xff);
}

namespace {

void AppendWord(std::string *data, uint32_t value) {
    data->append(4, '\0');
    PutPakWord(data, data->size() - 4, value);
}

} // namespace

std::string BuildPak(const std::vector<PakTestMember> &members) {
    // The length is given because the literal contains NULs. The header takes 16 bytes, so a first
    // member of 5 bytes sits at 16 and the next at 21.
    std::string data("PAK\0V11\0", 8);
    data.append(8, '\0');
    std::vector<uint32_t> offsets;
    for (const PakTestMember &m : members) {
        offsets.push_back((uint32_t)data.size());
        data += m.bytes;
    }
    uint32_t directory = (uint32_t)data.size();
    AppendWord(&data, (uint32_t)members.size());
    for (size_t i = 0; i < members.size(); i++) {
        data += members[i].name;
        data += '\0';
        AppendWord(&data, offsets[i]);
        AppendWord(&data, (uint32_t)members[i].bytes.size());
        AppendWord(&data, 0xaaaaaaaa);
        AppendWord(&data, 0xbbbbbbbb);
    }
    PutPakWord(&data, 8, directory);
    PutPakWord(&data, 12, (uint32_t)data.size());
    return data;
}
