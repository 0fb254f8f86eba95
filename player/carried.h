// The module image the program carries, placed in its writable data at build
// time (16-byte aligned; the engine restores it in place when it loads).
#ifndef TRS_PLAYER_CARRIED_H
#define TRS_PLAYER_CARRIED_H

#include <stdint.h>

// Assembler labels: the same names on every object format.
extern uint8_t carriedmodule[] __asm__("trs_carried_module");
// Just past its last byte: the player loads the image with its length.
extern uint8_t carriedmoduleend[] __asm__("trs_carried_module_end");

#endif
