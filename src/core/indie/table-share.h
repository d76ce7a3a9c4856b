// What scripts hold of a fixed table of named records (the core's bitmaps, sounds and fonts, the
// framework's effect definitions), and what a table says when it turns a name away.
// A record is a script's when the thread that made it worked on a script's behalf at that moment
// (KVI_WorkIsForScript). Scripts may hold the table's share of scripts and no more: past it a new
// record for a script is refused, so that whatever scripts ask for, the rest of the table stays
// free for the game's own code, which takes any free record. Records are never handed from one
// side to the other: a picture the game also draws stays the script's that first asked for it.
// A refusal is said in the log in every mode (the developer's popup stays the table's own): the
// first of its kind in a run and the 10th, 100th, 1000th ... after it, each line with the count,
// so that a loop of refused names writes a handful of lines, not one a name. A refusal for a
// script also ends the call of the function the script called (KVI_WorkRefused).
// Threads: Admit, Took, Freed and Reset run under the table's own lock; Refused runs without it,
// as it logs; the counts may be read from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

enum class KvTableAnswer {
    TAKE,                // a free record may be taken
    FULL,                // no record is free
    SCRIPTS_SHARE_SPENT, // for a script: scripts hold their whole share
};

class KvTableShare {
  public:
    // table: what one record is, for the log ("bitmap"); size: the table's records; scripts_share:
    // how many of them scripts may hold at once.
    KvTableShare(const char *table, int size, int scripts_share);
    KvTableShare(const KvTableShare &) = delete;
    KvTableShare &operator=(const KvTableShare &) = delete;

    // Whether a new record may be made for the calling thread's work, given whether the table
    // has a free record.
    KvTableAnswer Admit(bool for_script, bool record_free) const;
    // A record was made at that index (0 .. size - 1), for a script or the game.
    void Took(int index, bool for_script);
    // The record at that index is free again.
    void Freed(int index);
    // A new run: every record free, the peaks and the refusals forgotten.
    void Reset();

    // Says the refusal in the log (and, for a script's, ends its call) when it is one of those
    // said; true then, for the table's own developer popup. function: the operation that refused.
    bool Refused(KvTableAnswer answer, const char *function, const char *name);

    const char *Table() const { return table_; }
    int Size() const { return size_; }
    int ScriptsShare() const { return scripts_share_; }
    // Records held now, and the most held at once since the last reset, by side.
    int ScriptRecords() const { return scripts_.load(); }
    int GameRecords() const { return game_.load(); }
    int PeakScriptRecords() const { return peak_scripts_.load(); }
    int PeakGameRecords() const { return peak_game_.load(); }
    int PeakRecords() const { return peak_total_.load(); }
    // Names refused since the last reset, by answer.
    int RefusedCount(KvTableAnswer answer) const;
    // Whether the record at that index was made for a script (false for a free one). Under the
    // table's lock, or where no other thread changes the table.
    bool ForScript(int index) const {
        return index >= 0 && index < size_ && for_script_[(size_t)index] != 0;
    }

  private:
    const char *table_;
    int size_;
    int scripts_share_;
    std::vector<uint8_t> for_script_; // by index: 1 for a script's record
    std::vector<uint8_t> taken_;      // by index: 1 for a record counted as taken
    std::atomic<int> scripts_{0};
    std::atomic<int> game_{0};
    std::atomic<int> peak_scripts_{0};
    std::atomic<int> peak_game_{0};
    std::atomic<int> peak_total_{0};
    std::atomic<int> refused_full_{0};
    std::atomic<int> refused_scripts_{0};
};
