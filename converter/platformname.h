// The name of the platform a program is built for, as its banner shows it.
#ifndef TRS_CONVERTER_PLATFORMNAME_H
#define TRS_CONVERTER_PLATFORMNAME_H

#if defined(_WIN32)
#define TRS_PLATFORMNAME "Win32"
#elif defined(__linux__)
#define TRS_PLATFORMNAME "Linux"
#elif defined(__APPLE__)
#define TRS_PLATFORMNAME "macOS"
#else
#define TRS_PLATFORMNAME "POSIX"
#endif

#endif
