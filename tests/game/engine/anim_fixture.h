// Animation data written into guest memory for the animation and model-object tests, with the
// pools set up and the image constants the evaluation reads planted.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/anim/anim.h"
#include "tests/support/game_machine.h"

inline constexpr f32 kRotScale = 1.0f / 16384.0f;  // s16 rotation keys: 16384 is 1.0

// One key: frame (0xFFFF for a constant) and up to four values.
struct AnimKeySpec {
  u16 frame;
  f32 v[4];
};
using AnimBlock = std::vector<AnimKeySpec>;

struct AnimNodeSpec {
  std::string name;
  u8 parent = 0xFF;
  AnimBlock rot = {{0xFFFF, {0, 0, 0, 1}}};
  AnimBlock trans = {{0xFFFF, {0, 0, 0}}};
  AnimBlock scale = {{0xFFFF, {1, 1, 1}}};
};

// Writes an AnimData block at `at`; returns the address past its end.
inline u32 write_anim(GameMachine& m, u32 at, u16 frames, u8 flags, const std::vector<AnimNodeSpec>& nodes) {
  const u32 n = static_cast<u32>(nodes.size());
  m.poke<u16>(at + 8, frames);
  m.poke<u8>(at + 10, static_cast<u8>(n));
  m.poke<u8>(at + 11, flags);
  u32 p = 32;
  m.poke<u32>(at + 16, p);
  for (u32 i = 0; i < n; ++i) {
    m.poke<u8>(at + p + 12 * i, nodes[i].parent);
    m.poke_str(at + p + 12 * i + 1, nodes[i].name);
  }
  p += 12 * n;
  auto track = [&](u32 slot, auto block_of, bool rotation) {
    m.poke<u32>(at + slot, p);
    for (const auto& node : nodes) {
      const AnimBlock& b = block_of(node);
      m.poke<u16>(at + p, static_cast<u16>(b.size()));
      p += 2;
      for (const auto& k : b) {
        m.poke<u16>(at + p, k.frame);
        if (rotation) {
          for (int c = 0; c < 4; ++c) m.poke<s16>(at + p + 2 + 2 * c, static_cast<s16>(k.v[c] / kRotScale));
          p += 10;
        } else {
          for (int c = 0; c < 3; ++c) {
            u32 bits;
            std::memcpy(&bits, &k.v[c], 4);
            m.poke<u16>(at + p + 2 + 4 * c, static_cast<u16>(bits));
            m.poke<u16>(at + p + 4 + 4 * c, static_cast<u16>(bits >> 16));
          }
          p += 14;
        }
      }
    }
  };
  track(
      20, [](const AnimNodeSpec& s) -> const AnimBlock& { return s.rot; }, true);
  track(
      24, [](const AnimNodeSpec& s) -> const AnimBlock& { return s.trans; }, false);
  track(
      28, [](const AnimNodeSpec& s) -> const AnimBlock& { return s.scale; }, false);
  return at + ((p + 15) & ~15u);
}

class AnimTest : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_AnimBlendOne, 1.0f);
    m.plant(k_AnimRotationKeyScale, kRotScale);
    m.plant(k_AnimTimeCeiling, 1000.0f);
    m.plant(k_AnimDirectTimeCeiling, 500.0f);
    AnimPool_Init(g());
  }
  Game g() { return m.game(); }
  AnimNodeP node_at(AnimInstanceP a, s32 i) {
    AnimNodeP n(a->chain);
    while (i-- > 0) n = AnimNodeP(n->next);
    return n;
  }
};
