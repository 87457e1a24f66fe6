#include "runtime/platform/audio_sink.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

// The platform layer sits below the core and names the fixed-width types itself.
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;

class SdlAudioSink : public AudioSink {
 public:
  ~SdlAudioSink() override { stop(); }

  bool start(int rate, int block_frames, AudioPullFn pull, void* user) override {
    failure_.clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failure_ = SDL_GetError();
      return false;
    }
    subsystem_ = true;
    pull_ = pull;
    user_ = user;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(block_frames);
    want.callback = &SdlAudioSink::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      failure_ = SDL_GetError();
      stop();
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void stop() override {
    if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }

 private:
  static void callback(void* self, Uint8* stream, int len) {
    auto* s = static_cast<SdlAudioSink*>(self);
    s->pull_(reinterpret_cast<s16*>(stream), len / 4, s->user_);
  }

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  AudioPullFn pull_ = nullptr;
  void* user_ = nullptr;
};

void put32(FILE* f, u32 v) {
  u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void put16(FILE* f, u32 v) {
  u8 b[2] = {u8(v), u8(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

}  // namespace

std::unique_ptr<AudioSink> audio_sink_sdl() { return std::make_unique<SdlAudioSink>(); }

ManualAudioSink::ManualAudioSink(std::string wav_path, bool fail_start)
    : wav_path_(std::move(wav_path)), fail_start_(fail_start) {}

ManualAudioSink::~ManualAudioSink() { stop(); }

bool ManualAudioSink::start(int rate, int block_frames, AudioPullFn pull, void* user) {
  if (fail_start_) {
    failure_ = "no device in this test";
    return false;
  }
  rate_ = rate;
  block_frames_ = block_frames;
  pull_ = pull;
  user_ = user;
  started_ = true;
  return true;
}

void ManualAudioSink::pull_blocks(int n) {
  if (!started_) return;
  std::vector<s16> block(size_t(block_frames_) * 2);
  for (int i = 0; i < n; ++i) {
    pull_(block.data(), block_frames_, user_);
    pulled_.insert(pulled_.end(), block.begin(), block.end());
  }
}

void ManualAudioSink::stop() {
  if (!started_) return;
  started_ = false;
  if (wav_path_.empty()) return;
  FILE* f = std::fopen(wav_path_.c_str(), "wb");
  if (!f) return;
  const u32 data_bytes = static_cast<u32>(pulled_.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  put32(f, 36 + data_bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, 2);
  put32(f, u32(rate_));
  put32(f, u32(rate_) * 4);
  put16(f, 4);
  put16(f, 16);
  std::fwrite("data", 1, 4, f);
  put32(f, data_bytes);
  for (s16 v : pulled_) put16(f, static_cast<u16>(v));
  std::fclose(f);
}
