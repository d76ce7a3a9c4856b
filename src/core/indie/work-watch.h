// What the program tells the core about the work a thread does: whether it runs on a script's
// behalf (inside a function a script called), so that what scripts make the core keep can be
// counted apart from what the game's own code keeps; and whether long work (a picture's decode,
// a data file's parse) should give up now, because the script call that caused it has run out of
// its time or the game is quitting. The core asks; the program answers through the watch it
// installs at start-up, with answers for the calling thread. When the core refuses what a script
// asked for (a table's share of scripts spent), it says so through the watch, and the script's
// call ends with that reason.
// Any thread may ask; the watch is installed on the main thread before other threads start (or
// by tests).
#pragma once

struct KvWorkWatch {
    // True while the calling thread runs a function on a script's behalf.
    bool (*for_script)();
    // True when the work the calling thread does should give up now.
    bool (*should_stop)();
    // The core refused what the calling thread's work asked for on a script's behalf: the
    // function the script called ends with an error that gives the reason. May be null.
    void (*refused)(const char *why);
};

// Installs the program's watch (copied); null takes it away. Without a watch no work is a
// script's, and long work gives up once the core has been asked to quit.
void KVI_SetWorkWatch(const KvWorkWatch *watch);

// Whether the calling thread works on a script's behalf.
bool KVI_WorkIsForScript();

// Whether long work on the calling thread should give up now. Cheap enough to ask every few
// thousand rows or nodes, not for every byte.
bool KVI_WorkShouldStop();

// After the core refused what the calling thread asked for on a script's behalf: hands the
// reason (without the function's name, which the program puts in front) to the program. Nothing
// without a watch, or outside a script's work.
void KVI_WorkRefused(const char *why);
