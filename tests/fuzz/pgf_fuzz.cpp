// PGF font files: loading, the font and character records, and drawing glyphs into a guest
// image the record describes. Nothing is read outside the font's bytes.
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/media/pgf.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u8* ram = fuzz_guest_ram();
  constexpr u32 kInfo = 0x08900000, kImage = 0x08900200, kBuffer = 0x08A00000;
  FuzzedDataProvider in(data, size);
  u32 codes[4];
  for (u32& c : codes) c = in.ConsumeIntegralInRange<u32>(0, 0x10FFFF);
  // The glyph image record: buffer, pen position, pixel format, width, height, bytes a line.
  store<u32>(ram, kImage, kBuffer + in.ConsumeIntegralInRange<u32>(0, 0xFFFF));
  store<s32>(ram, kImage + 4, in.ConsumeIntegralInRange<s32>(-4096, 4096));
  store<s32>(ram, kImage + 8, in.ConsumeIntegralInRange<s32>(-4096, 4096));
  store<u16>(ram, kImage + 12, in.ConsumeIntegralInRange<u16>(0, 5));
  store<u16>(ram, kImage + 14, in.ConsumeIntegralInRange<u16>(0, 1024));
  store<u16>(ram, kImage + 16, in.ConsumeIntegralInRange<u16>(0, 1024));
  store<u32>(ram, kImage + 20, in.ConsumeIntegralInRange<u32>(0, 4096));
  const std::vector<u8> font_bytes = in.ConsumeRemainingBytes<u8>();
  PgfFont* font = pgf_open_memory(font_bytes.data(), font_bytes.size());
  if (!font) return 0;
  std::vector<u8> zeros(264);
  guest_write(ram, kInfo, zeros.data(), zeros.size());
  pgf_get_font_info(ram, font, kInfo);
  for (u32 c : codes) {
    pgf_glyph_index(font, c);
    pgf_has_char(font, c);
    pgf_get_char_info(ram, font, c, codes[0], kInfo);
    pgf_draw_glyph(ram, font, c, codes[1], kImage);
  }
  pgf_free(font);
  return 0;
}
