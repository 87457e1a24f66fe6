// The runtime's OS under the sound code, with the audio output captured: every import goes to
// the runtime's handler, the audio device is a manual sink that never starts (so a blocking
// output costs exactly its duration in emulated time), and each output call's frames are kept
// per audio channel before the runtime's handler queues them and paces the caller.
//
//   class Mixer : public WithAudioOs<SoundTest> { ... };
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/core/guest_abi.h"
#include "runtime/core/threadman.h"
#include "runtime/media/audio.h"
#include "runtime/platform/audio_sink.h"
#include "tests/game/sound/sound_fixture.h"

template <typename Base>
class WithAudioOs : public Base {
 protected:
  template <typename... A>
  explicit WithAudioOs(A&&... a) : Base(std::forward<A>(a)...) {
    audio_reset();
    audio_out_set_sink(std::make_unique<ManualAudioSink>("", /*fail_start=*/true));
    this->m.use_os();
    capture_output(os::sceAudioOutputPannedBlocking, 1, 2, 3);
    capture_output(os::sceAudioOutputBlocking, 1, 1, 2);
    capture_output(os::sceAudioOutputPanned, 1, 2, 3);
  }
  ~WithAudioOs() override { audio_reset(); }

  // One output call: the channel, the time it was made, and its frames (interleaved stereo).
  struct Output {
    u32 channel;
    u64 at_us;
    u32 buffer;
    u32 left, right;  // the volumes of the call
    std::vector<s16> frames;
  };
  std::vector<Output> outputs;
  // Runs before each output is queued (on the outputting thread).
  std::function<void(const Output&)> on_output;

  std::vector<const Output*> outputs_on(u32 channel) const {
    std::vector<const Output*> v;
    for (const auto& o : outputs)
      if (o.channel == channel) v.push_back(&o);
    return v;
  }

  // Runs body on a guest thread (of priority 0x20 unless given) and the scheduler until no
  // thread can run.
  void on_thread(std::function<void(Game)> body, s32 priority = 0x20) {
    const u32 fn = this->m.template function<void(u32, u32)>("main", [body](Game g, u32, u32) { body(g); });
    this->m.start_thread("main", fn, priority);
    threadman_run();  // not through run_threads: failures on the threads stay visible
  }

 private:
  template <u32 Stub, typename Sig>
  void capture_output(const OsFn<Stub, Sig>& fn, int left_arg, int right_arg, int buffer_arg) {
    GameMachine& m = this->m;
    const HleHandler real = m.real_handler(fn);
    m.fake(fn, [this, &m, real, left_arg, right_arg, buffer_arg](Game g, auto... a) -> s32 {
      const u32 args[] = {static_cast<u32>(a)...};
      const u32 channel = args[0];
      const u32 buffer = args[buffer_arg];
      if (buffer != 0 && channel < kAudioChannels && g_ch[channel].reserved) {
        Output o{channel, m.now_us(), buffer, args[left_arg], args[right_arg], {}};
        const u32 frames = g_ch[channel].samples;
        const bool mono = g_ch[channel].format == 0x10;
        for (u32 i = 0; i < frames * (mono ? 1 : 2); ++i) o.frames.push_back(m.peek<s16>(buffer + 2 * i));
        if (on_output) on_output(o);
        outputs.push_back(std::move(o));
      }
      real(g.ctx, m.ram);
      return static_cast<s32>(g.ctx->r[R_V0]);
    });
  }
};

using AudioOsTest = WithAudioOs<SoundTest>;
