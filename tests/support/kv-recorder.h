// Test double at the level of the interface table: while a KvRecorder exists, the log and popup
// rows, the bitmap, font and sound rows, the channel and music rows, the platform requests (CallExtension) and the drawing rows of the
// table kv points to record their arguments and then run the rows they replaced, so the core still
// answers (bitmaps load, channels play). A call the core makes from inside a recorded row is not
// recorded again: the record holds what the program asked for.
// Install it after the core is up (KVI_ResetState and a renderer change rewrite the whole table);
// without a table it points kv at a zeroed one of its own whose rows answer 0 or null. A second
// recorder made while one exists takes over the recording until it goes. The rows may be called
// from any thread; read the records on the test thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "korva-interface.h"

class KvRecorder {
  public:
    struct Call {
        std::string row; // the row's name in the table: "DrawBitmapRS", "PlaySound", "Popup"
        // The numeric arguments in order (levels, modes, flags, coordinates, channels); a matrix
        // gives its 16 elements, vertices x, y, z, colour, u, v each.
        std::vector<double> numbers;
        // The formatted text of the printf-style rows; else the name of the bitmap, sound or
        // font argument ("" for null), or the name a Get/Load/Create row was asked for.
        std::string text;
        const void *pointer = nullptr; // the resource or render-target argument
    };

    KvRecorder();
    ~KvRecorder();
    KvRecorder(const KvRecorder &) = delete;
    KvRecorder &operator=(const KvRecorder &) = delete;

    std::vector<Call> Calls() const;
    // The calls of one row, in order.
    std::vector<Call> Calls(const std::string &row) const;
    // The row names of every call, in order.
    std::vector<std::string> Rows() const;
    int Count(const std::string &row) const;
    // Calls of that row whose text equals the given one.
    int Count(const std::string &row, const std::string &text) const;
    void Clear();

    // The rows as they were before the recorder came: the calls go on to them.
    const KvInterface &Original() const { return original_; }

  private:
    friend struct KvRecorderAccess;
    void Add(Call call);
    static void Override(KvInterface *table);
    void Restore(KvInterface *table) const;

    mutable std::mutex lock_;
    std::vector<Call> calls_;
    KvInterface original_;
    KvInterface own_table_;
    KvInterface *table_;
    KvInterface *previous_kv_;
    KvRecorder *previous_recorder_;
};
