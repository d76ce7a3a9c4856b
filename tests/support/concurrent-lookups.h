// Drives a registry of loaded files from several threads at once, for the tests that check that
// each file gets one record, handed out complete. Test thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kvtest {

// A database file of `arrays` arrays, each holding one node whose "v" is `tag`.
std::string DatabaseFileText(int arrays, int tag);

// Starts `threads` threads together; each asks lookup(f) for every file f in 0..files - 1, in an
// order of its own, and keeps the answer when complete(answer) holds, else null. Answers what
// each thread kept: records[thread][file].
typedef std::vector<std::vector<const void *>> LookupRecords;
LookupRecords LookUpTogether(int threads, int files, const std::function<const void *(int)> &lookup,
                             const std::function<bool(const void *)> &complete);

// Empty when every thread was handed the same, complete record for every file; else what differs.
std::string DifferencesBetweenThreads(const LookupRecords &records);

} // namespace kvtest
