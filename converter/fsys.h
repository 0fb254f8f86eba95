// The converter's console streams, which pass bytes through unchanged and
// unbuffered on every platform.
#ifndef TRS_CONVERTER_FSYS_H
#define TRS_CONVERTER_FSYS_H

// Binary mode (no "\n" translation) and no buffering on stdout and stderr.
void rawconsole();

#endif
