// The console trsplay writes to: whether the status display can be drawn on
// it, and how wide it is. POSIX here; terminal_win.cpp for the Windows console.
#ifndef TRS_TRSPLAY_TERMINAL_H
#define TRS_TRSPLAY_TERMINAL_H

// Readies standard output and error (on Windows: binary mode, so that "\n"
// stays one byte) and says whether standard output is a terminal that takes
// the display's control codes (cursor up, clear to the end of a line).
bool termopen();
// Columns and rows of the terminal; 80 and 24 when they cannot be told.
int termwidth();
int termheight();
// Gives the console back the modes termopen changed; safe without a termopen.
void termclose();

#endif
