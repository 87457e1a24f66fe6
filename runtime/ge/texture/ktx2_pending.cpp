// KTX2 decoding is not written yet: KTX2 files are recognised and refused with a message, so a
// pack that uses them falls back to the game's own textures.
#include <cstring>

#include "runtime/ge/texture/ktx2.h"

bool ktx2_is_ktx2(const u8* data, size_t size) {
  static const u8 kId[12] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  return data && size >= 12 && std::memcmp(data, kId, 12) == 0;
}

int ktx2_decode_levels(const u8*, size_t, int, u32**, s32*, s32*, const char** message) {
  if (message) *message = "KTX2 textures are not supported yet";
  return 0;
}
