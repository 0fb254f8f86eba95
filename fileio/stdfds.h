// Standard descriptors that a program was started without.
#ifndef TRS_FILEIO_STDFDS_H
#define TRS_FILEIO_STDFDS_H

namespace fileio {

// Opens each of descriptors 0, 1 and 2 that is closed on the null device, so
// that no file the program opens later takes its number and receives its
// messages. Call first thing in main.
void guardstdfds();

}  // namespace fileio

#endif
