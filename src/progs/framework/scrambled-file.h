// Scrambled data files: an XML text stored behind a marker, its length and a checksum, its bytes
// shifted by their index and by a 13-character key, so that a text editor does not show it as XML.
// The functions work only on their arguments and may run on any thread; the key is set once at
// start-up, before any thread reads or writes scrambled files.
#pragma once

#include <cstddef>
#include <cstdint>

// Layout: key text (13) + its zero byte, u32 plain length, i32 checksum, stored bytes; numbers
// little-endian on disk.
const int SCRAMBLE_KEY_LENGTH = 13;
const int SCRAMBLE_HEADER_SIZE = 22;

// The key used unless the program sets another one; files scrambled with another key are refused.
const char *const SCRAMBLE_DEFAULT_KEY = "KorvaDataFile";

// The key must be 13 printable ASCII characters; anything else is refused (false) and the current
// key stays. Null restores the default.
bool SetScrambleKey(const char *key);
const char *GetScrambleKey();

bool IsScrambledBuffer(const void *data, size_t length);
// New malloc'ed block of the plain text (followed by a NUL that out_size does not count), or null
// when the data is not a whole, intact scrambled file, or when give_up (asked between pieces of a
// few MiB of a big file) says to stop.
char *DescrambleBuffer(const void *data, size_t length, size_t *out_size,
                       bool (*give_up)() = nullptr);
// New malloc'ed block of the scrambled file, or null when memory runs out.
char *ScrambleBuffer(const void *plain, size_t length, size_t *out_size);

// The byte loops; both return the checksum of the stored bytes.
int32_t ScrambleBytes(const unsigned char *plain, unsigned char *out, size_t length);
int32_t DescrambleBytes(const unsigned char *stored, unsigned char *out, size_t length);
