// The Scream Tracker 3 reader of the conversion core: S3M bytes in, a TRS
// image for that tracker's rules or a clear error out.
#ifndef TRS_CONVERTER_S3M_H
#define TRS_CONVERTER_S3M_H

#include <stddef.h>
#include <stdint.h>

#include "convert.h"

// The options' panning and classic switches do not apply: the file names its
// own panning, and the classic playback is XM's alone (refused).
convresult converts3m(const uint8_t *s3m, size_t len, const convoptions &opt);

#endif
