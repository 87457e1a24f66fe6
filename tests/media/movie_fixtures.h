// Movie fixtures: H.264 elementary streams made by the ffmpeg command line (libx264), their
// reference decode by ffmpeg, and a small program-stream packer of our own that wraps video
// and a made-up private-stream audio into 2048-byte packs behind a hand-made stream header.
#pragma once
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/types.h"

namespace movie {

inline std::vector<u8> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

inline bool have_ffmpeg() { return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0; }

// Encodes `frames` frames of a moving test pattern at w x h into a raw Annex B stream.
inline bool encode(const std::string& out, int w, int h, int frames, bool aud, const char* pattern = "testsrc2") {
  std::string cmd =
      "ffmpeg -v error -y -f lavfi -i " + std::string(pattern) + "=size=" + std::to_string(w) + "x" +
      std::to_string(h) + ":rate=30 -frames:v " + std::to_string(frames) +
      " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -threads 1 -bf 0 -x264-params aud=" + (aud ? "1" : "0") +
      " -f h264 " + out;
  return std::system(cmd.c_str()) == 0;
}

// ffmpeg's own decode of a stream into planar 4:2:0 frames of w x h.
struct Yuv {
  int w = 0, h = 0;
  std::vector<std::vector<u8>> frames;
  const u8* y(int f) const { return frames[f].data(); }
  const u8* u(int f) const { return frames[f].data() + w * h; }
  const u8* v(int f) const { return frames[f].data() + w * h + (w / 2) * (h / 2); }
};
inline Yuv reference_decode(const std::string& stream, const std::string& tmp, int w, int h) {
  std::string cmd = "ffmpeg -v error -y -i " + stream + " -f rawvideo -pix_fmt yuv420p " + tmp;
  Yuv r;
  r.w = w;
  r.h = h;
  if (std::system(cmd.c_str()) != 0) return r;
  std::vector<u8> all = read_file(tmp);
  size_t frame = size_t(w) * h * 3 / 2;
  for (size_t at = 0; at + frame <= all.size(); at += frame)
    r.frames.emplace_back(all.begin() + at, all.begin() + at + frame);
  return r;
}

// Studio-range BT.601 with the standard's real coefficients, rounded to nearest.
inline void bt601(int y, int u, int v, int rgb[3]) {
  double c = y - 16, d = u - 128, e = v - 128;
  double r = 1.164383 * c + 1.596027 * e;
  double g = 1.164383 * c - 0.391762 * d - 0.812968 * e;
  double b = 1.164383 * c + 2.017232 * d;
  double in[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    double x = in[i] < 0 ? 0 : in[i] > 255 ? 255 : in[i];
    rgb[i] = int(x + 0.5);
  }
}

// ---- program stream ----------------------------------------------------------------------

inline void put_be(std::vector<u8>& out, u64 v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(u8(v >> (8 * i)));
}

// A stream header packet: "PSMF", version, stream offset 0x800, the stream size and the first
// and last time stamps (40-bit big-endian at bytes 85 and 91), padded to 2048 bytes.
inline std::vector<u8> psmf_header(u32 stream_size, u64 first_ts, u64 last_ts, const char* version = "0015",
                                   u32 offset = 0x800) {
  std::vector<u8> h(2048, 0);
  std::memcpy(h.data(), "PSMF", 4);
  std::memcpy(h.data() + 4, version, 4);
  for (int i = 0; i < 4; ++i) h[8 + i] = u8(offset >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) h[12 + i] = u8(stream_size >> (24 - 8 * i));
  for (int i = 0; i < 5; ++i) h[85 + i] = u8(first_ts >> (32 - 8 * i));
  for (int i = 0; i < 5; ++i) h[91 + i] = u8(last_ts >> (32 - 8 * i));
  return h;
}

// One made-up audio frame as the movie carries it: 0F D0, the size in units of 8 bytes, four
// bytes not looked at, then the data (its first byte tells the fake codec's output apart).
inline std::vector<u8> audio_frame(u32 size, u8 tag) {
  std::vector<u8> f = {0x0F, 0xD0, u8(((size / 8) >> 8) & 3), u8(size / 8), 0, 0, 0, 0};
  f.push_back(tag);
  f.resize(8 + size, 0x55);
  return f;
}

// Packs video and audio into 2048-byte packs: each pack is a pack header with `stuffing`
// bytes, then one PES packet of video or audio filling the pack, padded by a padding packet
// when its payload runs out. Video and audio alternate while both have bytes left.
class PsPacker {
 public:
  int stuffing = 0;
  std::vector<u8> pack(const std::vector<u8>& video, const std::vector<u8>& audio) {
    std::vector<u8> out;
    size_t vp = 0, ap = 0;
    bool turn_audio = false;
    while (vp < video.size() || ap < audio.size()) {
      bool audio_now = ap < audio.size() && (turn_audio || vp >= video.size());
      turn_audio = !turn_audio;
      size_t start = out.size();
      pack_header(out);
      size_t room = 2048 - (out.size() - start);
      if (audio_now) {
        size_t header = 6 + 3 + 5 + 4;  // PES head, MPEG-2 flags, 5 header bytes, sub-stream header
        size_t n = fit(room - header, audio.size() - ap);
        pes(out, 0xBD, audio.data() + ap, n, 5, true);
        ap += n;
      } else {
        size_t header = 6 + 3 + 5;
        size_t n = fit(room - header, video.size() - vp);
        pes(out, 0xE0, video.data() + vp, n, 5, false);
        vp += n;
      }
      size_t used = out.size() - start;
      if (used < 2048) padding(out, 2048 - used);
    }
    return out;
  }

  // Payload bytes for a pack: all the room, or what is left when that leaves room for a
  // padding packet (at least 6 bytes).
  static size_t fit(size_t room, size_t left) {
    if (left >= room) return room;
    return room - left >= 6 ? left : room - 6;
  }
  void pack_header(std::vector<u8>& out) const {
    u8 h[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, u8(0xF8 | stuffing)};
    out.insert(out.end(), h, h + 14);
    for (int i = 0; i < stuffing; ++i) out.push_back(0xFF);
  }
  // A PES packet with an MPEG-2 header of `header_len` data bytes (PTS and filler).
  static void pes(std::vector<u8>& out, u8 id, const u8* data, size_t n, int header_len, bool private_audio) {
    size_t len = 3 + header_len + (private_audio ? 4 : 0) + n;
    out.insert(out.end(), {0, 0, 1, id, u8(len >> 8), u8(len)});
    out.insert(out.end(), {0x81, 0x80, u8(header_len)});
    u8 pts[5] = {0x21, 0, 1, 0, 1};
    for (int i = 0; i < header_len; ++i) out.push_back(i < 5 ? pts[i] : 0xFF);
    if (private_audio) out.insert(out.end(), {0x00, 0x00, 0x00, 0x00});  // sub-stream header
    out.insert(out.end(), data, data + n);
  }
  static void padding(std::vector<u8>& out, size_t total) {
    size_t len = total - 6;
    out.insert(out.end(), {0, 0, 1, 0xBE, u8(len >> 8), u8(len)});
    out.insert(out.end(), len, 0xFF);
  }
};

}  // namespace movie
