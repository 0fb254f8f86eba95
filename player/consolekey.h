// The console key: key presses read without echo and without Enter, for
// tarsle's one-key wait and for any console program that reads keys.
#ifndef TRS_PLAYER_CONSOLEKEY_H
#define TRS_PLAYER_CONSOLEKEY_H

// What keyread returns: a character's byte value (0..255, Esc is 27), or one
// of these.
constexpr int KEY_NONE = -1;  // no key came within the time
constexpr int KEY_END = -2;   // end of input or a read error: no key will come
constexpr int KEY_UP = 0x100;
constexpr int KEY_DOWN = 0x101;
constexpr int KEY_RIGHT = 0x102;
constexpr int KEY_LEFT = 0x103;
constexpr int KEY_OTHER = 0x1FF;  // a key of several bytes without a code here (F1, Home, ...)
constexpr int KEY_ESC = 27;

// Starts reading keys from fd. On a terminal: raw mode (no echo, no Enter;
// Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals) until keyclose. The terminal
// gets its modes back on every signal that ends the program and while the
// program is stopped (Ctrl-Z), and raw mode again when it continues. A Windows
// console gives key events, which need neither. On any other input the bytes
// are taken as they come.
void keyopen(int fd);
// The next key, waiting up to ms milliseconds (a negative ms: however long it takes).
int keyread(int ms);
// Puts the terminal back and ends reading; safe without a keyopen.
void keyclose();

// tarsle's wait for one key. On a terminal: a key press, with the rest of a
// key of several bytes swallowed. Otherwise one byte, the end of input or a
// read error counts as the key.
void waitkey(int fd);

#endif
