// Texture identification, replacement and dumping: a guest texture state and its bytes, an
// index naming replacements for it, and replacement files as they come. Hashing stays inside
// guest memory; a replacement's levels have the sizes they report; dumps land in the pack's
// dump folder only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/texture/image_codec.h"
#include "runtime/ge/texture/texture_replace.h"
#include "runtime/host/gfx_settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Addresses in main memory, video memory and the scratchpad, and a few at their ends.
const u32 k_addresses[] = {0x08800000, 0x09FFFF00, 0x04000000, 0x041FFFF0, 0x00010000, 0x00013FF0, 0x0BFFFFF0, 0};

const std::string& pack() {
  static const std::string dir = [] {
    const std::string d = fuzz_scratch() + "/pack";
    fuzz_clear_folder(d);
    std::vector<u32> px(16 * 8, 0xFF102030);
    std::vector<u8> png;
    img_encode_png(px.data(), 16, 8, png);
    fuzz_write_file(d + "/good.png", png.data(), png.size());
    img_encode_png(px.data(), 8, 4, png);
    fuzz_write_file(d + "/half.png", png.data(), png.size());
    fuzz_setenv("KESTRIN_TEXTURES", d);
    g_gfx.tex_replace = 1;
    g_gfx.tex_dump = 1;
    gfx_settings_touch();
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = pack();
  u8* ram = fuzz_guest_ram();
  FuzzedDataProvider in(data, size);

  TexGuestState s;
  s.address = in.PickValueInArray(k_addresses) + in.ConsumeIntegralInRange<u32>(0, 0xFF) * 16;
  s.buffer_width = in.ConsumeIntegral<u16>();
  s.format = in.ConsumeIntegralInRange<u32>(0, 12);
  s.width = s32(1) << in.ConsumeIntegralInRange<int>(0, 10);
  s.height = in.ConsumeBool() ? 512 : s32(1) << in.ConsumeIntegralInRange<int>(0, 10);
  s.clut_mode = in.ConsumeIntegral<u32>();
  s.clut_last_bytes = in.ConsumeIntegralInRange<u32>(0, 4096);
  s.clut_max_bytes = in.ConsumeIntegralInRange<u32>(0, 2048);
  s.clut_load_counter = in.ConsumeIntegral<u32>();
  static u8 clut[2048];
  s.clut = in.ConsumeBool() ? clut : nullptr;

  const char* kinds[] = {"quick", "xxh32", "xxh64"};
  std::string ini = std::string("[options]\nhash = ") + in.PickValueInArray(kinds) +
                    "\nignoreAddress = " + (in.ConsumeBool() ? "true" : "false") +
                    "\nreduceHash = " + (in.ConsumeBool() ? "true" : "false") +
                    "\nskipLastDXT1Blocks128x64 = " + std::to_string(in.ConsumeIntegral<s16>()) +
                    "\nskipLastDXT1Blocks128x128 = " + std::to_string(in.ConsumeIntegral<s16>()) + "\n";
  // Replacements for every texture at this address, whatever its hash: the good one, one of
  // the wrong size as a level, and the bytes of the input as a file.
  char key[32];
  std::snprintf(key, sizeof key, "%08x00000000", s.address & 0x0FFFFFF0);
  ini += std::string("[hashes]\n") + key + "00000000 = " + (in.ConsumeBool() ? "good.png" : "input.png") + "\n" + key +
         "00000000_1 = " + (in.ConsumeBool() ? "half.png" : "input.png") + "\n";
  ini += "[hashranges]\n" + std::to_string(s.address & 0x0FFFFFF0) + "," + std::to_string(s.width) + "," +
         std::to_string(s.height) + " = " + std::to_string(in.ConsumeIntegralInRange<u32>(0, 1024)) + "," +
         std::to_string(in.ConsumeIntegralInRange<u32>(0, 1024)) + "\n";
  ini += "[reducehashranges]\n" + std::to_string(s.width) + "," + std::to_string(s.height) + " = " +
         in.ConsumeRandomLengthString(16) + "\n";
  fuzz_write_file(dir + "/textures.ini", ini);
  const std::string file = in.ConsumeRandomLengthString(4096);
  fuzz_write_file(dir + "/input.png", file);
  in.ConsumeData(clut, std::min<size_t>(sizeof clut, in.remaining_bytes() / 2));
  const std::vector<u8> texels = in.ConsumeRemainingBytes<u8>();
  guest_write(ram, s.address, texels.data(), texels.size());
  texrep_reload();

  TexId id;
  if (texrep_identify_state(s, &id)) {
    TexReplacement r;
    if (texrep_find(&id, &r)) {
      FUZZ_CHECK(r.level_count >= 1 && r.level_count <= kTexMaxLevels);
      for (int i = 0; i < r.level_count; ++i) {
        FUZZ_CHECK(r.levels[i] && r.width[i] > 0 && r.height[i] > 0);
        volatile u32 last = r.levels[i][size_t(r.width[i]) * size_t(r.height[i]) - 1];
        (void)last;
      }
      texrep_release(&r);
    }
    std::vector<u32> px(size_t(s.width) * 4, 0xFF00FF00);
    texrep_dump(&id, px.data(), s.width, 4);
  }
  for (const std::string& e : fuzz_tree(fuzz_scratch())) FUZZ_CHECK(e.rfind("pack", 0) == 0);
  std::vector<u8> zeros(texels.size());
  guest_write(ram, s.address, zeros.data(), zeros.size());
  fuzz_clear_folder(dir + "/new");
  return 0;
}
