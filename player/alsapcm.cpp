// The PCM operations of the ALSA backend, through the sound library.
#include "alsapcm.h"

#include <alsa/asoundlib.h>

namespace {

constexpr unsigned BUFFER_US = 80000;  // device latency asked for
constexpr unsigned PERIOD_US = 20000;  // one write of the device thread

// ALSA prints its complaints on stderr by default; the program prints nothing.
void silent(const char *, int, const char *, int, const char *, ...) {}

snd_pcm_t *pcmof(void *p) { return static_cast<snd_pcm_t *>(p); }

int openpcm(const char *name, void **out) {
    snd_lib_error_set_handler(silent);
    snd_pcm_t *pcm = nullptr;
    // Opened without blocking so that a busy device fails at once, then switched
    // to blocking writes for the device thread.
    int r = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (r < 0) return r;
    if ((r = snd_pcm_nonblock(pcm, 0)) < 0) {
        snd_pcm_close(pcm);
        return r;
    }
    *out = pcm;
    return 0;
}

bool configure(void *p, unsigned rate, unsigned channels, size_t *period) {
    snd_pcm_t *pcm = pcmof(p);
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned buffer = BUFFER_US, periodus = PERIOD_US;
    snd_pcm_uframes_t got = 0;
    int dir = 0;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, channels) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer, &dir) < 0 ||
        snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodus, &dir) < 0 ||
        snd_pcm_hw_params(pcm, hw) < 0 || snd_pcm_hw_params_get_period_size(hw, &got, &dir) < 0 || got == 0)
        return false;
    snd_pcm_sw_params_t *sw;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) < 0 || snd_pcm_sw_params_set_start_threshold(pcm, sw, got) < 0 ||
        snd_pcm_sw_params(pcm, sw) < 0)
        return false;
    *period = got;
    return snd_pcm_prepare(pcm) >= 0;
}

long writepcm(void *p, const void *frames, size_t count) { return snd_pcm_writei(pcmof(p), frames, count); }
int recover(void *p, int err) { return snd_pcm_recover(pcmof(p), err, 1); }
int resume(void *p) { return snd_pcm_resume(pcmof(p)); }
int prepare(void *p) { return snd_pcm_prepare(pcmof(p)); }
void drop(void *p) { snd_pcm_drop(pcmof(p)); }
void closepcm(void *p) { snd_pcm_close(pcmof(p)); }

}  // namespace

const pcmops alsaops = {openpcm, configure, writepcm, recover, resume, prepare, drop, closepcm};

dsresult dscreate(const void *guid, dsdevice **out, void *outer) {
    *out = nullptr;
    if (guid != nullptr || outer != nullptr) return DSERR_INVALIDPARAM;  // the default device only
    return alsacreate(&alsaops, "default", out);
}
