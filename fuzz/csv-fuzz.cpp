// CSV loading through the file rows: any bytes load without overrunning a cell buffer, and every
// node gets exactly one pair per column.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "data-man.h"
#include "fuzz-files.h"
#include "fuzz-limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 20))
        return 0;
    fuzz_files::Install();
    fuzz_files::Serve(data, size);

    DataManDatabase db;
    if (db.LoadCsv("fuzz-input.csv")) {
        fuzz_files::Serve(data, size);
        CsvReader reader;
        int columns = reader.Open("fuzz-input.csv") ? reader.GetColumnCount() : -1;
        reader.Close();
        DataManArray *array = db.GetArray(nullptr);
        if (array == nullptr) {
            fprintf(stderr, "CSV load gave no array\n");
            abort();
        }
        for (int n = 0; n < array->GetNodeCount(); n++) {
            if (array->GetNodeByIndex(n)->GetAttributeCount() != columns) {
                fprintf(stderr, "CSV node %d has the wrong number of pairs\n", n);
                abort();
            }
        }
    }
    db.Clear();
    return 0;
}
