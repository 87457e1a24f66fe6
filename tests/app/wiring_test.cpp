// The wiring of the mod loader into the layers below it: the function look-up asks it for
// substitutes, and the GE tells it when a texture is bound from the mod heap.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "app/wiring.h"
#include "runtime/core/recomp.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/mods/mod_loader.h"
#include "tests/mods/mod_fixture.h"

namespace {

constexpr u32 kOnRegistered = 0x088046BC;  // the game's resource-registration callback
constexpr u32 kEntry = 0x08A65270;         // the first registry entry

int s_game_calls = 0;
void fake_registered(GuestContext*, u8*) { ++s_game_calls; }

class Wiring : public ModApiTest {
 protected:
  Wiring() {
    mod_loader_reset();
    m.add(kOnRegistered, fake_registered, "CDI_OnResourceRegistered");
    m.build();
  }
  ~Wiring() override {
    recomp_set_lookup_overrides(nullptr, nullptr);
    ge_set_tex_note(nullptr);
    mod_loader_reset();
  }
  TempDir dir;
};

TEST_F(Wiring, TheModLoaderIsAskedForSubstitutesAndToldOfModTextures) {
  mkdir((dir / "fix").c_str(), 0755);
  mkdir((dir / "fix/assets").c_str(), 0755);
  std::ofstream(dir / "fix/assets/WPN_PRM.PRM", std::ios::binary) << "weapons!";
  {
    ScopedEnv env("KESTRIN_MODS", dir.path().c_str());
    capture_stdout([&] { mod_init(m.ram); });
  }
  // Before the installs nobody asks the loader: the game's own callback runs.
  m.poke_str(kEntry, "WPN_PRM.PRM");
  m.ctx.r[R_A0] = kEntry;
  m.ctx.r[R_A1] = 0;
  std::string out = capture_stdout([&] { recomp_call_indirect(&m.ctx, m.ram, 0x08804000, kOnRegistered); });
  EXPECT_EQ(out.find("INJECT"), std::string::npos) << out;
  EXPECT_EQ(s_game_calls, 1);

  wiring_install();

  EXPECT_NE(recomp_lookup(kOnRegistered), &fake_registered);
  m.ctx.r[R_A0] = kEntry;
  m.ctx.r[R_A1] = 0;
  out = capture_stdout([&] { recomp_call_indirect(&m.ctx, m.ram, 0x08804000, kOnRegistered); });
  EXPECT_NE(out.find("[mod] INJECT WPN_PRM.PRM"), std::string::npos) << out;
  EXPECT_EQ(s_game_calls, 2);  // the wrapper still runs the game's callback

  // TEXADDR0's low bits, then TEXBUFWIDTH0 with the top byte of an address in the mod heap.
  out = capture_stdout([&] {
    ge_state_command(m.ram, 0xA0001000, 0);
    ge_state_command(m.ram, 0xA80A0040, 0);
  });
  EXPECT_EQ(out, "[mod] PROOF: the GE bound a texture at 0a001000 -- the GPU is sampling texels out of the mod heap\n");
}

}  // namespace
