// Builds a component of a given kind: the constructor table behind the screen manager's factory,
// also used where a fresh component of a kind is needed (an export compares a component that has
// no template with one).
// Frame thread, and the thread that preloads a screen.
#pragma once

class UIComp;

// A default-constructed component of the kind; a plain UIComp for 0 and any unknown kind.
UIComp *CreateUICompOfType(int type);
