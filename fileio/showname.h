// Names made safe to print: a file name (or any text from outside) goes to a
// terminal only in a visible form, so that its bytes can neither drive the
// terminal (retitle it, clear it, colour it) nor break a line; and display
// lines are measured and cut in terminal columns, not bytes.
#ifndef TRS_FILEIO_SHOWNAME_H
#define TRS_FILEIO_SHOWNAME_H

#include <stddef.h>

#include <string>

// The visible form of the unit of text at s[0..n) (n > 0): writes it to out
// (room for SHOWUNIT_MAX bytes) and its length to *outlen, sets *cols to the
// columns it takes and returns how many bytes of s it covers. A printable character is copied as it is;
// a control byte, DEL, a C1 control, a character that reorders or hides text
// (bidirectional controls, line and paragraph separators) and a byte that is
// not part of valid UTF-8 become an escape: "\x1b", "\u202e". The backslash
// itself stays as it is (Windows paths). Windows consoles take the ANSI code
// page, not UTF-8: there bytes from 0x80 up are passed as they are.
constexpr size_t SHOWUNIT_MAX = 12;
size_t showunit(const char *s, size_t n, char *out, size_t *outlen, int *cols);

// Writes the visible form of the zero-terminated name to f (a FILE *), with
// no formatting library: for the smallest programs.
void putname(const char *name, void *f);

// The rest needs the C++ library (showtext.cpp); the two above do not.
// The visible form of a whole name.
std::string showname(const std::string &name);
// Columns a visible text takes on a terminal (wide characters count two,
// combining marks none).
size_t textcolumns(const std::string &shown);
// The longest start of a visible text that fits in cols columns, never
// splitting a character (an escape is plain text by then, and may be cut).
std::string cutcolumns(const std::string &shown, size_t cols);
// The longest end of a visible text that fits in cols columns, "..." first
// when anything was cut (a path keeps its file name).
std::string cutcolumnsleft(const std::string &shown, size_t cols);

#endif
