// Package opening and member reads: the directory reader must refuse whatever does not fit the
// file, and a member file must hand out exactly its own bytes, however it is read and sought.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz-files.h"
#include "fuzz-limits.h"
#include "pak.h"

namespace {

// Hands back what fuzz_files::Read returns for size * count bytes, not divided into items.
int ReadItems(void *buffer, int size, int count, KvFileHandle *handle) {
    return fuzz_files::Read(buffer, size * count, handle);
}

int Tell(KvFileHandle *handle) { return (int)((fuzz_files::OpenInput *)handle)->position; }

void Fail(const char *what) {
    fprintf(stderr, "pak-fuzz: %s\n", what);
    abort();
}

void CheckMember(PakPackage *package, const PakMember *listed, const uint8_t *data, size_t size) {
    // Summed in 64 bits, since 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass.
    if ((uint64_t)listed->offset + listed->size > size)
        Fail("a member lies outside the package");
    // Names that differ only in case (or repeat) all open the first such member.
    const PakMember *member = KVFS_FindPakMember(package, listed->name);
    // The match may be an earlier entry but not a later one. The caller goes through the members
    // in index order, so an earlier one has had its bounds checked already and data +
    // member->offset below stays inside the input.
    if (member == nullptr || member > listed)
        Fail("a listed member is not found by its name");
    kvFilePakFile *file = KVFS_OpenPakMember(package, member->name, "rb");
    if (file == nullptr)
        Fail("a listed member does not open");
    const uint8_t *expected = data + member->offset;
    uint8_t chunk[257];
    uint32_t total = 0;
    for (;;) {
        int got = file->Read(chunk, (int)sizeof(chunk));
        // Checked before the memcmp, which would otherwise run past the member's bytes in
        // expected. With full reads, a member of 600 bytes comes as 257, 257, 86 and then 0, which
        // ends the loop.
        if (got < 0 || total + (uint32_t)got > member->size)
            Fail("a read went past the member's end");
        if (got == 0)
            break;
        if (memcmp(chunk, expected + total, (size_t)got) != 0)
            Fail("a read handed out bytes that are not the member's");
        total += (uint32_t)got;
    }
    if (total != member->size)
        Fail("a member read short");
    if (member->size > 0) {
        // Origin 2 counts from the end: in a 10-byte member, -1 lands on 9, and the 16-byte read
        // there must give just 1 byte.
        if (!file->Seek(-1, 2) || file->Tell() != (int)member->size - 1)
            Fail("seeking to the last byte failed");
        if (file->Read(chunk, 16) != 1 || chunk[0] != expected[member->size - 1])
            Fail("the last byte is wrong");
    }
    // Both seeks aim at position -1, one from the start and one from the end; an empty member must
    // refuse them too.
    if (file->Seek(-1, 0) || file->Seek(-(int)member->size - 1, 2))
        Fail("a seek before the member's start was accepted");
    file->Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 20))
        return 0;
    fuzz_files::Install();
    kv->FileRead = ReadItems;
    kv->FileTell = Tell;
    kv->TellFile = Tell;
    fuzz_files::Serve(data, size);

    PakPackage package;
    if (KVFS_OpenPak(&package, "res://fuzz.pak")) {
        if (package.file_size != size)
            Fail("a package was accepted with the wrong size");
        // The cap bounds the time one input takes, as each member is read whole.
        int checked = package.member_count < 64 ? package.member_count : 64;
        for (int i = 0; i < checked; i++)
            CheckMember(&package, &package.members[i], data, size);
        KVFS_ClosePak(&package);
    } else if (package.name != nullptr || package.members != nullptr || package.stream != nullptr) {
        Fail("a refused package was not cleared");
    }
    return 0;
}
