// tarsle on Windows: plays the module it carries until a key is pressed.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "carried.h"
#include "program.h"

int main(int argc, char **argv) {
    // The lines come out as written: text mode would turn "\n" into "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (int status = tarsleargs(argc, argv, stderr)) return status;
    return tarslemain(GetForegroundWindow(), carriedmodule,
                      static_cast<size_t>(carriedmoduleend - carriedmodule), _fileno(stdin), stdout, stderr);
}
