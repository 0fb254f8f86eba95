// The console key: waits for one key press without echo and without Enter.
#ifndef TRS_PLAYER_CONSOLEKEY_H
#define TRS_PLAYER_CONSOLEKEY_H

// On a terminal: raw mode for the wait (restored afterwards, and on SIGINT,
// SIGTERM and SIGHUP), the rest of a multi-byte key swallowed. Otherwise one
// byte, the end of input or a read error counts as the key.
void waitkey(int fd);

#endif
