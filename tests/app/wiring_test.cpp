// The wiring of the mods layer into the layers below it: the function look-up asks the
// quality-of-life controls and the mod loader for substitutes, the GE tells the loader when a
// texture is bound from the mod heap, the presenter polls rumble and the movie service tells
// the 60 FPS mode of movies.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/wiring.h"
#include "game/flow/front_end.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/qol_input.h"
#include "game/patches/rumble.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "runtime/core/recomp.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/media/framerate_movie.h"
#include "runtime/mods/mod_loader.h"
#include "runtime/shell/input_poll.h"
#include "tests/mods/mod_fixture.h"
#include "tests/support/guest_args.h"

namespace {

constexpr u32 kOnRegistered = 0x088046BC;  // the game's resource-registration callback
constexpr u32 kEntry = 0x08A65270;         // the first registry entry
constexpr u32 kCamera = Camera_Handler.addr;

int s_game_calls = 0;
void fake_registered(GuestContext*, u8*) { ++s_game_calls; }

class Wiring : public ModApiTest {
 protected:
  Wiring() {
    mod_loader_reset();
    m.add(kOnRegistered, fake_registered, "CDI_OnResourceRegistered");
    m.add(kCamera, fake_registered, "Camera_Handler");
    m.build();
  }
  ~Wiring() override {
    recomp_set_lookup_overrides(nullptr, nullptr);
    ge_set_tex_note(nullptr);
    input_set_rumble(nullptr);
    movie_context_set_listeners(nullptr, nullptr);
    mod_loader_reset();
    rumble_reset();
    framerate_reset();
  }
  TempDir dir;
};

TEST_F(Wiring, TheModLoaderIsAskedForSubstitutesAndToldOfModTextures) {
  mkdir((dir / "fix").c_str(), 0755);
  mkdir((dir / "fix/assets").c_str(), 0755);
  std::ofstream(dir / "fix/assets/WPN_PRM.PRM", std::ios::binary) << "weapons!";
  std::string staged;
  {
    ScopedEnv env("KESTRIN_MODS", dir.path().c_str());
    staged = capture_stdout([&] { mod_init(m.ram); });
  }
  // The staged file's copy, where the texture below lies.
  const size_t at = staged.find("-> guest ");
  ASSERT_NE(at, std::string::npos) << staged;
  const u32 file = static_cast<u32>(std::stoul(staged.substr(at + 9, 8), nullptr, 16));
  // Before the installs nobody asks the loader: the game's own callback runs.
  m.poke_str(kEntry, "WPN_PRM.PRM");
  put_args(&m.ctx, kEntry, 0u);
  std::string out = capture_stdout([&] { recomp_call_indirect(&m.ctx, m.ram, 0x08804000, kOnRegistered); });
  EXPECT_EQ(out.find("INJECT"), std::string::npos) << out;
  EXPECT_EQ(s_game_calls, 1);

  wiring_install();

  EXPECT_NE(recomp_lookup(kOnRegistered), &fake_registered);
  put_args(&m.ctx, kEntry, 0u);
  out = capture_stdout([&] { recomp_call_indirect(&m.ctx, m.ram, 0x08804000, kOnRegistered); });
  EXPECT_NE(out.find("[mod] INJECT WPN_PRM.PRM"), std::string::npos) << out;
  EXPECT_EQ(s_game_calls, 2);  // the wrapper still runs the game's callback

  // TEXADDR0's low bits, then TEXBUFWIDTH0 with the top byte of an address in the staged file.
  out = capture_stdout([&] {
    ge_state_command(m.ram, 0xA0000000 | (file & 0xFFFFFF), 0);
    ge_state_command(m.ram, 0xA8000040 | (file >> 24) << 16, 0);
  });
  char line[128];
  std::snprintf(line, sizeof line,
                "[mod] PROOF: the GE bound a texture at %08x -- the GPU is sampling texels out of the mod heap\n",
                file);
  EXPECT_EQ(out, line);
}

TEST_F(Wiring, ThePresenterTheLookUpAndTheMovieServiceReachThePatches) {
  wiring_install();
  EXPECT_EQ(recomp_lookup(kCamera), &ov_camera);

  // Hit points lost by the player's aircraft in flight reach the input poll as a rumble event.
  constexpr u32 kPlayer = 0x08950000;
  m.poke<u32>(g_PlayerTransform.addr, kPlayer);
  m.poke<u8>(g_Nav.addr + kNavScreenByte, 12);
  m.poke<u16>(kPlayer + 176, 100);
  const InputRumble& rumble = input_rumble();
  ASSERT_TRUE(rumble.poll && rumble.buffet_level);
  u32 loss = 0;
  rumble.poll(m.ram, 1, &loss);
  m.poke<u16>(kPlayer + 176, 90);
  EXPECT_EQ(rumble.poll(m.ram, 1, &loss), 0x08u);
  EXPECT_EQ(loss, 10u);
  EXPECT_EQ(rumble.buffet_level(m.ram), 0u);

  movie_context_opened();
  EXPECT_EQ(g_fps.movie_contexts, 1u);
  movie_context_closed();
  EXPECT_EQ(g_fps.movie_contexts, 0u);
}

}  // namespace
