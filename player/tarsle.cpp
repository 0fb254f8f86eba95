// tarsle: plays the module it carries until a key is pressed.
#include <unistd.h>

#include "carried.h"
#include "program.h"

int main() {
    // No window system here: the backend needs no window handle.
    return tarslemain(nullptr, carriedmodule, STDIN_FILENO, stdout, stderr);
}
