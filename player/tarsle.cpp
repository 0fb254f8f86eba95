// tarsle: plays the module it carries until a key is pressed.
#include <unistd.h>

#include "carried.h"
#include "platform.h"
#include "program.h"

int main(int argc, char **argv) {
    if (int status = tarsleargs(argc, argv, stderr)) return status;
    // No window system here: the backend needs no window handle.
    int status = tarslemain(nullptr, carriedmodule, static_cast<size_t>(carriedmoduleend - carriedmodule),
                            STDIN_FILENO, stdout, stderr);
    return platexit(status);
}
