// How large an input a target takes. The everyday run keeps to inputs a little larger than its
// seeds, which it mutates fast; tools/fuzz's second pass feeds inputs past the parsers' own limits
// (17 MiB), and those must reach the parser, whose refusal at its limit is what that pass is for.
// Sizes in between only slow the run down, and are skipped.
#pragma once

#include <cstddef>

namespace fuzz_limits {

// The largest limit a parser here keeps on a whole text: the XML reader's token and the HTTP
// body both stop at 16 MiB (xml-reader.h, http.h).
const size_t kParserLimit = 16u << 20;

// An input larger than the everyday size that the parser would still read whole.
inline bool Skipped(size_t size, size_t everyday, size_t parser_limit = kParserLimit) {
    return size > everyday && size <= parser_limit;
}

} // namespace fuzz_limits
