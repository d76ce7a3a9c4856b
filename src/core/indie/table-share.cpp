/*
 * Keeps count of who holds the records of a fixed-size table, scripts or the game, and decides
 * whether one more may be taken. The table's owner asks Admit, marks the index with Took when the
 * answer is TAKE, and gives it back with Freed; a refusal goes to Refused for reporting. The
 * counters are atomic, but the per-index marks are plain vectors, so Took and Freed rely on the
 * owner's lock, as the sound table does with GET_SOUND.
 */
#include "table-share.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "korva-interface.h"
#include "report.h"
#include "work-watch.h"

namespace {

// The counts a refusal is said at: 1, 10, 100 ...
bool IsPowerOfTen(int count) {
    // 1000 shrinks to 1 and passes; 20 stops at 2 and 0 stays 0, so both fail.
    while (count >= 10 && count % 10 == 0)
        count /= 10;
    return count == 1;
}

void RaisePeak(std::atomic<int> &peak, int value) {
    int seen = peak.load();
    // A failed exchange reloads `seen`, so the loop ends once another thread has stored a peak at
    // least as high.
    while (value > seen && !peak.compare_exchange_weak(seen, value)) {
    }
}

// Names come from scripts and data and may be as long as a path: the reason a script's call
// ends with keeps a recognisable start of one.
const int kShownNameLength = 80;

} // namespace

KvTableShare::KvTableShare(const char *table, int size, int scripts_share)
    : table_(table), size_(size), scripts_share_(scripts_share), for_script_((size_t)size, 0),
      taken_((size_t)size, 0) {}

KvTableAnswer KvTableShare::Admit(bool for_script, bool record_free) const {
    // Tested before the free record, so a script past its share gets this answer even when the
    // table is also full.
    if (for_script && scripts_.load() >= scripts_share_)
        return KvTableAnswer::SCRIPTS_SHARE_SPENT;
    return record_free ? KvTableAnswer::TAKE : KvTableAnswer::FULL;
}

void KvTableShare::Took(int index, bool for_script) {
    if (index < 0 || index >= size_)
        return;
    // Retaking a marked index first gives back the old holder's count; otherwise one record would
    // count twice.
    if (taken_[(size_t)index])
        Freed(index);
    taken_[(size_t)index] = 1;
    for_script_[(size_t)index] = for_script ? 1 : 0;
    int scripts = for_script ? ++scripts_ : scripts_.load();
    int game = for_script ? game_.load() : ++game_;
    RaisePeak(peak_scripts_, scripts);
    RaisePeak(peak_game_, game);
    // The combined peak is tracked separately because the two peaks may fall at different times:
    // 5+2, then 1+6, peaks at 7, not 11.
    RaisePeak(peak_total_, scripts + game);
}

void KvTableShare::Freed(int index) {
    if (index < 0 || index >= size_ || !taken_[(size_t)index])
        return;
    taken_[(size_t)index] = 0;
    // The stored mark decides which count drops, whoever does the releasing.
    if (for_script_[(size_t)index])
        scripts_--;
    else
        game_--;
    for_script_[(size_t)index] = 0;
}

void KvTableShare::Reset() {
    std::fill(for_script_.begin(), for_script_.end(), 0);
    std::fill(taken_.begin(), taken_.end(), 0);
    for (std::atomic<int> *count : {&scripts_, &game_, &peak_scripts_, &peak_game_, &peak_total_,
                                    &refused_full_, &refused_scripts_})
        count->store(0);
}

int KvTableShare::RefusedCount(KvTableAnswer answer) const {
    switch (answer) {
    case KvTableAnswer::FULL:
        return refused_full_.load();
    case KvTableAnswer::SCRIPTS_SHARE_SPENT:
        return refused_scripts_.load();
    case KvTableAnswer::TAKE:
        break;
    }
    return 0;
}

bool KvTableShare::Refused(KvTableAnswer answer, const char *function, const char *name) {
    if (name == nullptr)
        name = "";
    if (function == nullptr)
        function = table_;
    if (answer == KvTableAnswer::SCRIPTS_SHARE_SPENT) {
        char why[256];
        snprintf(why, sizeof why,
                 "scripts hold %d of the %d records of the %s table, all they may; '%.*s' is "
                 "refused",
                 scripts_share_, size_, table_, kShownNameLength, name);
        // Runs for each script refusal, before the power-of-ten test that thins out only the log.
        KVI_WorkRefused(why);
        int count = ++refused_scripts_;
        if (!IsPowerOfTen(count))
            return false;
        KVI_ReportLog(KV_LOG_WARNING,
                      "%s: scripts hold %d of the %d records of the %s table, all they may; '%s' "
                      "is refused (%d refused this run)",
                      function, scripts_share_, size_, table_, name, count);
        return true;
    }
    if (answer != KvTableAnswer::FULL)
        return false;
    int count = ++refused_full_;
    if (!IsPowerOfTen(count))
        return false;
    KVI_ReportLog(KV_LOG_WARNING,
                  "%s: the %s table is full (%d records); '%s' gets none (%d refused this run)",
                  function, table_, size_, name, count);
    return true;
}
