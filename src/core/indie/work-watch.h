// What the program tells the core about the work a thread does: whether it runs on a script's
// behalf (inside a function a script called), so that what scripts make the core keep can be
// counted apart from what the game's own code keeps; and whether long work (a picture's decode,
// a data file's parse) should give up now, because the script call that caused it has run out of
// its time or the game is quitting. The core asks; the program answers through the watch it
// installs at start-up, with answers for the calling thread. The other way, the core tells the
// program why it refused work a script asked for (a picture past what scripts may hold, a table's
// share of scripts spent), so that the script's call ends with that reason.
// Any thread may ask; the watch is installed on the main thread before other threads start (or
// by tests).
#pragma once

struct KvWorkWatch {
    // True while the calling thread runs a function on a script's behalf.
    bool (*for_script)();
    // True when the work the calling thread does should give up now.
    bool (*should_stop)();
    // The core refused work on the calling thread; why says what and names the file. Null when
    // the program takes no such reports.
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

// Tells the program that work the calling thread was asked for is refused, and why; the program
// ends the running script call with it (nothing happens outside one, or without a watch).
void KVI_WorkRefused(const char *why);
