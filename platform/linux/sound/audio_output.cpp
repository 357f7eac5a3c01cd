// The system sound outputs: a PulseAudio playback stream (its asynchronous API on a threaded
// main loop, so a flush and a wake-up can interrupt a wait) and an ALSA device with large periods.
#include "audio_output.h"

#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace poromeki {
namespace {

constexpr int kFrameBytes = 4;  // two 16-bit channels
constexpr pa_usec_t kOpenTimeoutUs = 3 * PA_USEC_PER_SEC;
// How often an open looks whether it has been given up.
constexpr pa_usec_t kOpenCheckUs = 50 * PA_USEC_PER_MSEC;

int FramesOf(int sampleRate, int ms) {
  return static_cast<int>(static_cast<int64_t>(sampleRate) * ms / 1000);
}

class PulseOutput : public AudioOutput {
 public:
  PulseOutput(int sampleRate, const std::atomic<bool>* cancel)
      : chunkFrames_(FramesOf(sampleRate, kOutputChunkMs)), cancel_(cancel) {}

  ~PulseOutput() override {
    if (loop_ == nullptr)
      return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_ != nullptr) {
      Drop();
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  bool Open(int sampleRate) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr)
      return false;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "poromeki");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "poromeki", props);
    pa_proplist_free(props);
    if (context_ == nullptr)
      return false;
    pa_context_set_state_callback(context_, &PulseOutput::OnContextState, this);
    // A screen saver does not start a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return false;
    if (pa_threaded_mainloop_start(loop_) < 0)
      return false;
    pa_threaded_mainloop_lock(loop_);
    // A server that accepts the connection but does not answer is given up after a while, and
    // the open at once when the owner gives it up.
    openStarted_ = pa_rtclock_now();
    pa_time_event* timer = pa_context_rttime_new(context_, openStarted_ + kOpenCheckUs,
                                                 &PulseOutput::OnOpenCheck, this);
    bool ok = OpenStream(sampleRate);
    if (timer != nullptr)
      pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    pa_threaded_mainloop_unlock(loop_);
    return ok;
  }

  int ChunkFrames() const override { return chunkFrames_; }

  bool WaitForRoom() override {
    pa_threaded_mainloop_lock(loop_);
    const size_t chunkBytes = static_cast<size_t>(chunkFrames_) * kFrameBytes;
    bool ok = true;
    while (!woken_.exchange(false)) {
      if (!Alive()) {
        ok = false;
        break;
      }
      size_t room = pa_stream_writable_size(stream_);
      if (room != static_cast<size_t>(-1) && room >= chunkBytes)
        break;
      pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_unlock(loop_);
    return ok;
  }

  // Never waits: WaitForRoom has made room for a chunk, and the server takes more than it asked
  // for (up to its maximum) all the same. A server that stops answering cannot hold it up.
  bool Write(const int16_t* interleaved, int frames) override {
    pa_threaded_mainloop_lock(loop_);
    bool ok =
        Alive() && pa_stream_write(stream_, interleaved, static_cast<size_t>(frames) * kFrameBytes,
                                   nullptr, 0, PA_SEEK_RELATIVE) >= 0;
    pa_threaded_mainloop_unlock(loop_);
    return ok;
  }

  void Flush() override {
    pa_threaded_mainloop_lock(loop_);
    if (Alive())
      Drop();
    pa_threaded_mainloop_unlock(loop_);
  }

  void Wake() override {
    pa_threaded_mainloop_lock(loop_);
    woken_ = true;
    pa_threaded_mainloop_signal(loop_, 0);
    pa_threaded_mainloop_unlock(loop_);
  }

 private:
  static void OnContextState(pa_context*, void* data) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(data)->loop_, 0);
  }
  static void OnOpenCheck(pa_mainloop_api*, pa_time_event* timer, const struct timeval*,
                          void* data) {
    auto* self = static_cast<PulseOutput*>(data);
    const pa_usec_t now = pa_rtclock_now();
    if (now - self->openStarted_ >= kOpenTimeoutUs ||
        (self->cancel_ != nullptr && self->cancel_->load())) {
      self->timedOut_ = true;
      pa_threaded_mainloop_signal(self->loop_, 0);
      return;
    }
    pa_context_rttime_restart(self->context_, timer, now + kOpenCheckUs);
  }
  static void OnStreamEvent(pa_stream*, void* data) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(data)->loop_, 0);
  }
  static void OnStreamRequest(pa_stream*, size_t, void* data) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(data)->loop_, 0);
  }

  // With the main loop locked.
  bool OpenStream(int sampleRate) {
    for (;;) {
      pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY)
        break;
      if (!PA_CONTEXT_IS_GOOD(state) || timedOut_)
        return false;
      pa_threaded_mainloop_wait(loop_);
    }
    pa_sample_spec format = {PA_SAMPLE_S16LE, static_cast<uint32_t>(sampleRate), 2};
    stream_ = pa_stream_new(context_, "music", &format, nullptr);
    if (stream_ == nullptr)
      return false;
    pa_stream_set_state_callback(stream_, &PulseOutput::OnStreamEvent, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::OnStreamRequest, this);
    // A long buffer, refilled a chunk at a time: the server asks for more only when a whole
    // chunk has been played, and it may sleep as long as the buffer lasts.
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(FramesOf(sampleRate, kOutputBufferMs) * kFrameBytes);
    attr.prebuf = static_cast<uint32_t>(chunkFrames_ * kFrameBytes);
    attr.minreq = static_cast<uint32_t>(chunkFrames_ * kFrameBytes);
    attr.fragsize = static_cast<uint32_t>(-1);
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
      return false;
    for (;;) {
      pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY)
        return true;
      if (!PA_STREAM_IS_GOOD(state) || timedOut_)
        return false;
      pa_threaded_mainloop_wait(loop_);
    }
  }

  bool Alive() const {
    return pa_context_get_state(context_) == PA_CONTEXT_READY &&
           pa_stream_get_state(stream_) == PA_STREAM_READY;
  }

  void Drop() {
    pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr);
    if (op != nullptr)
      pa_operation_unref(op);
  }

  const int chunkFrames_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::atomic<bool> woken_{false};
  const std::atomic<bool>* cancel_;  // the owner's: the open is given up once set
  pa_usec_t openStarted_ = 0;
  bool timedOut_ = false;  // given up (too long, or by the owner); with the main loop locked
};

class AlsaOutput : public AudioOutput {
 public:
  explicit AlsaOutput(int sampleRate) : chunkFrames_(FramesOf(sampleRate, kOutputChunkMs)) {}
  ~AlsaOutput() override {
    if (pcm_ != nullptr) {
      snd_pcm_drop(pcm_);
      snd_pcm_close(pcm_);
    }
  }

  bool Open(int sampleRate, const char* device) {
    // A device in use by another program refuses at once instead of holding the saver up.
    if (snd_pcm_open(&pcm_, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    // Four periods of a chunk each: the device interrupts once a chunk.
    return snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                              static_cast<unsigned>(sampleRate), 1,
                              static_cast<unsigned>(kOutputBufferMs) * 1000) == 0;
  }

  int ChunkFrames() const override { return chunkFrames_; }

  bool WaitForRoom() override {
    while (!woken_.exchange(false)) {
      snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
      if (room < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(room), 1) < 0)
          return false;
        continue;
      }
      if (room >= chunkFrames_)
        break;
      snd_pcm_wait(pcm_, 50);  // short enough for Wake to be noticed soon
    }
    return true;
  }

  bool Write(const int16_t* interleaved, int frames) override {
    while (frames > 0) {
      if (snd_pcm_wait(pcm_, 1000) == 0)
        return false;  // a device that takes nothing for a second has failed
      snd_pcm_sframes_t n =
          snd_pcm_writei(pcm_, interleaved, static_cast<snd_pcm_uframes_t>(frames));
      if (n == -EAGAIN)
        continue;
      if (n < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0)
          return false;
        continue;
      }
      interleaved += 2 * n;
      frames -= static_cast<int>(n);
    }
    return true;
  }

  void Flush() override {
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
  }

  void Wake() override { woken_ = true; }

 private:
  const int chunkFrames_;
  snd_pcm_t* pcm_ = nullptr;
  std::atomic<bool> woken_{false};
};

}  // namespace

std::unique_ptr<AudioOutput> OpenPulseOutput(int sampleRate, const std::atomic<bool>* cancel) {
  auto output = std::make_unique<PulseOutput>(sampleRate, cancel);
  if (!output->Open(sampleRate))
    return nullptr;
  return output;
}

std::unique_ptr<AudioOutput> OpenAlsaOutput(int sampleRate, const char* device) {
  auto output = std::make_unique<AlsaOutput>(sampleRate);
  if (!output->Open(sampleRate, device))
    return nullptr;
  return output;
}

std::unique_ptr<AudioOutput> OpenSystemOutput(int sampleRate, const std::atomic<bool>& cancel) {
  if (auto output = OpenPulseOutput(sampleRate, &cancel))
    return output;
  if (cancel)
    return nullptr;
  // Without a sound card ALSA only complains on standard error: it is not even asked then.
  if (access("/dev/snd", F_OK) != 0)
    return nullptr;
  return OpenAlsaOutput(sampleRate);
}

}  // namespace poromeki
