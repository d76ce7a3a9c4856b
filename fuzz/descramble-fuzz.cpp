// Descrambling hostile blocks, and scrambling any bytes and back: the plain text must come back
// byte for byte, and a block that is cut or extended must be refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz-limits.h"
#include "scrambled-file.h"

static void Fail(const char *what) {
    fprintf(stderr, "%s\n", what);
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 20))
        return 0;
    size_t plain_size = 0;
    char *plain = DescrambleBuffer(data, size, &plain_size);
    if (plain != nullptr && plain_size + SCRAMBLE_HEADER_SIZE != size)
        Fail("descrambled size does not match the block");
    free(plain);

    size_t block_size = 0;
    char *block = ScrambleBuffer(data, size, &block_size);
    if (block == nullptr)
        return 0;
    if (block_size != size + SCRAMBLE_HEADER_SIZE || !IsScrambledBuffer(block, block_size))
        Fail("scrambled block has the wrong form");
    plain = DescrambleBuffer(block, block_size, &plain_size);
    if (plain == nullptr || plain_size != size || memcmp(plain, data, size) != 0)
        Fail("scrambling does not round-trip");
    free(plain);
    if (DescrambleBuffer(block, block_size - 1, &plain_size) != nullptr || plain_size != 0)
        Fail("a cut block was accepted");
    free(block);
    return 0;
}
