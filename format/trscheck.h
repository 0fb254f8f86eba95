/* The module check for C hosts: run it on untrusted bytes before trs_load. */
#ifndef TRSCHECK_H
#define TRSCHECK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the image of len bytes may be loaded and played. Otherwise -2
 * (TRS_EFORMAT) and, when msg is not null, the first violation found as a
 * message of at most msgsize - 1 bytes plus a terminating zero. */
int trs_check(const uint8_t *image, size_t len, char *msg, size_t msgsize);

#ifdef __cplusplus
}
#endif

#endif
