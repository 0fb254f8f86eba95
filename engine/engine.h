/* The engine's host interface (C linkage): load a checked TRS image into a
 * state the host owns, start and stop it, and pull any number of frames.
 * Rules: one current state (the one loadmodule selected); control calls must
 * not overlap render; render gives the same frames however it is sliced. */
#ifndef TRS_ENGINE_ENGINE_H
#define TRS_ENGINE_ENGINE_H

#include <stdbool.h>
#include <stdint.h>

#include "trsengine.h"

/* The state of the seven calls. Hosts hold it as a player's memory (the
 * layout is private: state.h is not installed); the engine's own parts and
 * their tests see the layout. */
#if defined(TRS_ENGINE_LAYOUT) || defined(TRS_ENGINE_STATE_H)
#include "state.h"
#else
typedef struct trs_player playstate;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Selects st as the current state and loads the image into it, in place
 * (delta-coded sample data is restored, its flag cleared). The image must stay
 * writable and where it is while st plays. True when the magic is "TRS\0". */
bool loadmodule(playstate *st, uint8_t *image);

/* Starts at order n when stopped; nothing while playing. Refuses (stays
 * stopped) on a state whose load failed or whose initial tempo is 0. */
void startplay(uint32_t n);
void stopplay(void);
void setmastervol(uint8_t v); /* 64 = song level; keep within 0..127 */
uint8_t getsync(void);        /* parameter of the last sync command */
uint16_t getpos(void);        /* order * 256 + row, low 8 bits each */

/* Writes exactly n stereo frames (left, right: two int32 each) at dest. */
void render(uint32_t n, int32_t *dest);

#ifdef __cplusplus
}
#endif

#endif
