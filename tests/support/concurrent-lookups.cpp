/*
 * Makes small database files, has several threads look them up at once and compares what each was
 * handed. The lookups fill a table with one row for each thread, and the comparison measures the
 * other rows against the first, by pointer, so equal content in two records still counts as a
 * difference.
 */
#include "concurrent-lookups.h"

#include <atomic>
#include <thread>

namespace kvtest {

std::string DatabaseFileText(int arrays, int tag) {
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
    for (int a = 0; a < arrays; a++)
        text += "<array id=\"a" + std::to_string(a) + "\"><node id=\"n\" v=\"" +
                std::to_string(tag) + "\"/></array>\n";
    return text + "</root>\n";
}

LookupRecords LookUpTogether(int threads, int files, const std::function<const void *(int)> &lookup,
                             const std::function<bool(const void *)> &complete) {
    // Sized before the threads start: each writes only its own row, so no lock is needed.
    LookupRecords records(threads, std::vector<const void *>(files));
    std::atomic<int> waiting{threads};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&, t] {
            // Every thread starts at once, so the first loads and the list's growth overlap.
            waiting--;
            while (waiting.load() > 0) {
            }
            for (int i = 0; i < files; i++) {
                // Shifts each thread's start: with 5 files, thread 1 asks for 2, 3, 4, 0, 1.
                int f = (i + t * 7) % files;
                const void *record = lookup(f);
                records[t][f] = complete(record) ? record : nullptr;
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    return records;
}

std::string DifferencesBetweenThreads(const LookupRecords &records) {
    std::string differences;
    for (size_t f = 0; !records.empty() && f < records[0].size(); f++) {
        // Only the first thread's null is reported as incomplete; a null on another thread alone
        // shows up as a difference.
        if (!records[0][f])
            differences += "file " + std::to_string(f) + " was handed out incomplete; ";
        for (size_t t = 1; t < records.size(); t++)
            if (records[t][f] != records[0][f])
                differences +=
                    "file " + std::to_string(f) + " differs on thread " + std::to_string(t) + "; ";
    }
    return differences;
}

} // namespace kvtest
