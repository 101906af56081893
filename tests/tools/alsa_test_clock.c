/* A sound device for machines without a sound card: an ALSA I/O plug-in that takes samples
 * at the pace of the wall clock and throws them away, as a card would play them. ALSA's
 * null device takes everything at once; this one lets a test see real-time behaviour:
 * a writer that falls behind gets underruns, a writer that keeps up gets none.
 *
 *   pcm_type.brakkeltest { lib "/path/to/libasound_module_pcm_brakkeltest.so" }
 *   pcm.clock { type brakkeltest  [rate 48000]  [fail_after FRAMES] }
 *
 * rate: the only rate it takes (default: any). fail_after: after that many frames every
 * write fails as from an unplugged card (ENODEV).
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef struct {
  snd_pcm_ioplug_t io;
  int timer;
  struct timespec started;
  uint64_t transferred; /* frames written since prepare */
  long fixedRate;
  long failAfter;
  uint64_t total; /* frames written since open, for fail_after */
} ClockDevice;

static uint64_t elapsedFrames(const ClockDevice* d) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const double seconds = (double)(now.tv_sec - d->started.tv_sec) +
                         (double)(now.tv_nsec - d->started.tv_nsec) * 1e-9;
  return (uint64_t)(seconds * (double)d->io.rate);
}

static int clockStart(snd_pcm_ioplug_t* io) {
  ClockDevice* d = io->private_data;
  clock_gettime(CLOCK_MONOTONIC, &d->started);
  /* Wake pollers once a period. */
  struct itimerspec period;
  memset(&period, 0, sizeof period);
  const long nanoseconds = (long)((double)io->period_size * 1e9 / (double)io->rate);
  period.it_interval.tv_sec = nanoseconds / 1000000000L;
  period.it_interval.tv_nsec = nanoseconds % 1000000000L;
  period.it_value = period.it_interval;
  timerfd_settime(d->timer, 0, &period, NULL);
  return 0;
}

static int clockStop(snd_pcm_ioplug_t* io) {
  ClockDevice* d = io->private_data;
  struct itimerspec period;
  memset(&period, 0, sizeof period);
  timerfd_settime(d->timer, 0, &period, NULL);
  return 0;
}

static snd_pcm_sframes_t clockPointer(snd_pcm_ioplug_t* io) {
  ClockDevice* d = io->private_data;
  if (io->state != SND_PCM_STATE_RUNNING && io->state != SND_PCM_STATE_DRAINING) {
    return 0;
  }
  uint64_t played = elapsedFrames(d);
  if (played > d->transferred) {
    /* Ran dry: an underrun, unless it is draining what is left. */
    if (io->state != SND_PCM_STATE_DRAINING) return -EPIPE;
    played = d->transferred;
  }
  return (snd_pcm_sframes_t)(played % io->buffer_size);
}

static snd_pcm_sframes_t clockTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                       snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
  ClockDevice* d = io->private_data;
  (void)areas;
  (void)offset;
  if (d->failAfter > 0 && d->total >= (uint64_t)d->failAfter) return -ENODEV;
  d->transferred += size;
  d->total += size;
  return (snd_pcm_sframes_t)size;
}

static int clockPrepare(snd_pcm_ioplug_t* io) {
  ClockDevice* d = io->private_data;
  d->transferred = 0;
  clockStop(io);
  return 0;
}

static int clockPollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds,
                            unsigned short* revents) {
  ClockDevice* d = io->private_data;
  uint64_t expirations;
  (void)nfds;
  if (pfd[0].revents & POLLIN) {
    if (read(d->timer, &expirations, sizeof expirations) < 0) expirations = 0;
    *revents = POLLOUT;
  } else {
    *revents = 0;
  }
  return 0;
}

static int clockClose(snd_pcm_ioplug_t* io) {
  ClockDevice* d = io->private_data;
  close(d->timer);
  free(d);
  return 0;
}

static const snd_pcm_ioplug_callback_t clockCallbacks = {
    .start = clockStart,
    .stop = clockStop,
    .pointer = clockPointer,
    .transfer = clockTransfer,
    .close = clockClose,
    .prepare = clockPrepare,
    .poll_revents = clockPollRevents,
};

SND_PCM_PLUGIN_DEFINE_FUNC(brakkeltest) {
  snd_config_iterator_t i, next;
  long fixedRate = 0, failAfter = 0;
  (void)root;
  snd_config_for_each(i, next, conf) {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* id;
    if (snd_config_get_id(n, &id) < 0) continue;
    if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint")) continue;
    if (!strcmp(id, "rate") && snd_config_get_integer(n, &fixedRate) == 0) continue;
    if (!strcmp(id, "fail_after") && snd_config_get_integer(n, &failAfter) == 0) continue;
    SNDERR("unknown field %s", id);
    return -EINVAL;
  }
  if (stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;
  ClockDevice* d = calloc(1, sizeof *d);
  if (!d) return -ENOMEM;
  d->fixedRate = fixedRate;
  d->failAfter = failAfter;
  d->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  d->io.version = SND_PCM_IOPLUG_VERSION;
  d->io.name = "brakkel test clock";
  d->io.callback = &clockCallbacks;
  d->io.private_data = d;
  d->io.poll_fd = d->timer;
  d->io.poll_events = POLLIN;
  d->io.mmap_rw = 0;
  int err = snd_pcm_ioplug_create(&d->io, name, stream, mode);
  if (err < 0) {
    close(d->timer);
    free(d);
    return err;
  }
  static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S24_3LE,
                                         SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_FLOAT_LE};
  static const unsigned int accesses[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  snd_pcm_ioplug_set_param_list(&d->io, SND_PCM_IOPLUG_HW_ACCESS, 1, accesses);
  snd_pcm_ioplug_set_param_list(&d->io, SND_PCM_IOPLUG_HW_FORMAT, 4, formats);
  snd_pcm_ioplug_set_param_minmax(&d->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2);
  if (fixedRate > 0) {
    snd_pcm_ioplug_set_param_minmax(&d->io, SND_PCM_IOPLUG_HW_RATE, (unsigned)fixedRate,
                                    (unsigned)fixedRate);
  } else {
    snd_pcm_ioplug_set_param_minmax(&d->io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
  }
  snd_pcm_ioplug_set_param_minmax(&d->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20);
  snd_pcm_ioplug_set_param_minmax(&d->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
  *pcmp = d->io.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(brakkeltest)
