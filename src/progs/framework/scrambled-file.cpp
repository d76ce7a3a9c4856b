/*
 * Turns plain bytes into a scrambled block and back, using one key held in static storage for the
 * whole program. ScrambleBuffer writes a 22-byte header and the shifted bytes. DescrambleBuffer
 * checks marker, length and checksum and returns text only when all three agree. Both directions
 * compute the checksum over the stored bytes, so they must weigh the same values in the same index
 * order. A block can only be read under the key that was current when it was written.
 */
#include "scrambled-file.h"

#include <cstdlib>
#include <cstring>

#include "korva-math.h"

static char scramble_key[SCRAMBLE_KEY_LENGTH + 1] = {0};

// An empty first character means no key has been set; a key accepted by SetScrambleKey starts with
// a printable character and so cannot be mistaken for that.
static const char *CurrentKey() {
    return scramble_key[0] != 0 ? scramble_key : SCRAMBLE_DEFAULT_KEY;
}

bool SetScrambleKey(const char *key) {
    if (key == nullptr) {
        scramble_key[0] = 0;
        return true;
    }
    // Both checks run before the copy, so a refused key leaves the current one untouched. The copy
    // takes the terminating zero too, because IsScrambledBuffer compares it as part of the marker.
    if (strlen(key) != (size_t)SCRAMBLE_KEY_LENGTH)
        return false;
    for (int i = 0; i < SCRAMBLE_KEY_LENGTH; i++) {
        if (key[i] < 0x20 || key[i] > 0x7e)
            return false;
    }
    memcpy(scramble_key, key, SCRAMBLE_KEY_LENGTH + 1);
    return true;
}

const char *GetScrambleKey() { return CurrentKey(); }

// The copy through memcpy allows unaligned addresses, which the header fields at offsets 14 and 18
// are; only big-endian machines swap.
static uint32_t ReadU32(const unsigned char *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return KV_GetByteOrder() == 4321 ? KV_Swap32(v) : v;
}

static void WriteU32(unsigned char *p, uint32_t v) {
    if (KV_GetByteOrder() == 4321)
        v = KV_Swap32(v);
    memcpy(p, &v, 4);
}

// Sum of i * s[i] with s[i] as a signed byte, wrapping in 32 bits.
static uint32_t Weigh(uint32_t sum, size_t i, unsigned char stored) {
    // The sign is extended first and the product taken unsigned, so it wraps instead of
    // overflowing: byte 0xff at index 3 counts as -1 and takes 3 off the sum.
    return sum + (uint32_t)i * (uint32_t)(int32_t)(signed char)stored;
}

int32_t ScrambleBytes(const unsigned char *plain, unsigned char *out, size_t length) {
    const unsigned char *key = (const unsigned char *)CurrentKey();
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i++) {
        // With the default key, '<' (60) at index 1 becomes 60 - 1 - 111 = -52, stored as 204;
        // descrambling gives 204 + 1 + 111 = 316, which is 60 again in eight bits.
        unsigned char s =
            (unsigned char)(plain[i] - (unsigned char)i - key[i % SCRAMBLE_KEY_LENGTH]);
        out[i] = s;
        sum = Weigh(sum, i, s);
    }
    return (int32_t)sum;
}

// Descrambles the bytes from index begin up to end, going on with the checksum so far.
static uint32_t DescrambleRange(const unsigned char *stored, unsigned char *out, size_t begin,
                                size_t end, uint32_t sum) {
    const unsigned char *key = (const unsigned char *)CurrentKey();
    // The index is absolute, not relative to begin, so a text done in pieces gets the same key
    // positions and checksum as one done in a single call.
    for (size_t i = begin; i < end; i++) {
        unsigned char s = stored[i];
        sum = Weigh(sum, i, s);
        out[i] = (unsigned char)(s + (unsigned char)i + key[i % SCRAMBLE_KEY_LENGTH]);
    }
    return sum;
}

int32_t DescrambleBytes(const unsigned char *stored, unsigned char *out, size_t length) {
    return (int32_t)DescrambleRange(stored, out, 0, length, 0);
}

bool IsScrambledBuffer(const void *data, size_t length) {
    if (data == nullptr || length < (size_t)SCRAMBLE_HEADER_SIZE)
        return false;
    return memcmp(data, CurrentKey(), SCRAMBLE_KEY_LENGTH + 1) == 0;
}

// What one piece of a descrambling holds between two looks at whether to give up.
static const size_t kDescramblePiece = (size_t)4 << 20;

char *DescrambleBuffer(const void *data, size_t length, size_t *out_size, bool (*give_up)()) {
    if (out_size != nullptr)
        *out_size = 0;
    if (!IsScrambledBuffer(data, length))
        return nullptr;
    const unsigned char *bytes = (const unsigned char *)data;
    uint32_t plain_length = ReadU32(bytes + 14);
    int32_t checksum = (int32_t)ReadU32(bytes + 18);
    // The sum is taken in 64 bits so that a huge stored length cannot wrap round to a match.
    // Cut-off files and files with trailing bytes both fail here, before memory is allocated.
    if ((uint64_t)length != (uint64_t)SCRAMBLE_HEADER_SIZE + plain_length)
        return nullptr;
    char *plain = (char *)malloc((size_t)plain_length + 1);
    if (plain == nullptr)
        return nullptr;
    uint32_t sum = 0;
    for (size_t done = 0; done < plain_length;) {
        size_t end =
            plain_length - done > kDescramblePiece ? done + kDescramblePiece : plain_length;
        sum = DescrambleRange(bytes + SCRAMBLE_HEADER_SIZE, (unsigned char *)plain, done, end, sum);
        done = end;
        // give_up is asked only while work remains: a 10 MiB text is done up to 4, 8 and 10 MiB
        // and asked about twice.
        if (done < plain_length && give_up != nullptr && give_up()) {
            free(plain);
            return nullptr;
        }
    }
    if ((int32_t)sum != checksum) {
        free(plain);
        return nullptr;
    }
    plain[plain_length] = 0;
    if (out_size != nullptr)
        *out_size = plain_length;
    return plain;
}

char *ScrambleBuffer(const void *plain, size_t length, size_t *out_size) {
    if (out_size != nullptr)
        *out_size = 0;
    // The limit keeps header plus text within 32 bits, for the length field and the allocation
    // alike. An empty text is allowed, even as a null pointer, and gives a block of just the
    // header.
    if ((plain == nullptr && length > 0) || length > 0xffffffffu - SCRAMBLE_HEADER_SIZE)
        return nullptr;
    unsigned char *block = (unsigned char *)malloc(SCRAMBLE_HEADER_SIZE + length);
    if (block == nullptr)
        return nullptr;
    int32_t sum = ScrambleBytes((const unsigned char *)plain, block + SCRAMBLE_HEADER_SIZE, length);
    memcpy(block, CurrentKey(), SCRAMBLE_KEY_LENGTH + 1);
    WriteU32(block + 14, (uint32_t)length);
    WriteU32(block + 18, (uint32_t)sum);
    if (out_size != nullptr)
        *out_size = SCRAMBLE_HEADER_SIZE + length;
    return (char *)block;
}
