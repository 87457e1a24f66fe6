// The host's audio output: a device that plays 44,100 Hz stereo s16 in blocks and asks the
// mixer for each next block when it needs it. The SDL device plays for real; the manual sink
// pulls only when a test tells it to, and can record what it pulled as a WAV file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Fills `frames` interleaved stereo frames of the next block. Called on the device's thread.
using AudioPullFn = void (*)(std::int16_t* out, int frames, void* user);

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Starts asking for blocks of block_frames at rate Hz; false when no device can be had.
  virtual bool start(int rate, int block_frames, AudioPullFn pull, void* user) = 0;
  // Stops asking; no pull runs after it returns.
  virtual void stop() = 0;
  // Why the last start failed, as the device's library said it (empty when it gave none).
  const std::string& failure() const { return failure_; }

 protected:
  std::string failure_;
};

// The default device through SDL's audio subsystem.
std::unique_ptr<AudioSink> audio_sink_sdl();

// A sink with a manual clock: each pull_blocks(n) takes n blocks, as a device would when n
// blocks have finished playing. With a WAV path, every pulled frame is written to that file
// (a RIFF/WAVE file of 16-bit stereo; its header is completed by stop()).
class ManualAudioSink : public AudioSink {
 public:
  explicit ManualAudioSink(std::string wav_path = "", bool fail_start = false);
  ~ManualAudioSink() override;
  bool start(int rate, int block_frames, AudioPullFn pull, void* user) override;
  void stop() override;
  void pull_blocks(int n);
  bool started() const { return started_; }
  const std::vector<std::int16_t>& pulled() const { return pulled_; }

 private:
  std::string wav_path_;
  bool fail_start_;
  bool started_ = false;
  int rate_ = 0;
  int block_frames_ = 0;
  AudioPullFn pull_ = nullptr;
  void* user_ = nullptr;
  std::vector<std::int16_t> pulled_;
};
