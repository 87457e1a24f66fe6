// The sequence's movie requests: a request starts the movie right after the next flip, on the
// main thread; the play thread calls the skip check once per movie frame.
#include <algorithm>
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/frame_driver.h"
#include "game/flow/movie/movie.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/libc/libc.h"
#include "game/sound/manager/stream_control.h"
#include "runtime/core/alx.h"

namespace {

// Chosen names of the movies, in the table's order.
constexpr const char* kMovieFiles[kMovieNames] = {"op",    "title", "demo1", "demo2", "demo3",
                                                  "demo4", "ed",    "staff", "extra"};

constexpr std::array<char, kMovieNames * kMovieNameRoom> movie_name_block() {
  std::array<char, kMovieNames * kMovieNameRoom> out{};
  for (size_t i = 0; i < kMovieNames; ++i)
    for (size_t c = 0; kMovieFiles[i][c] != 0; ++c) out[i * kMovieNameRoom + c] = kMovieFiles[i][c];
  return out;
}

}  // namespace

PROVISIONAL_VALUE(k_MovieNameBlock, movie_name_block());
PROVISIONAL_VALUE(g_SeqMovieNames, [] {
  std::array<u32, kMovieNames> t{};
  for (s32 i = 0; i < kMovieNames; ++i) t[i] = k_MovieNameBlock.addr + kMovieNameRoom * static_cast<u32>(i);
  return t;
}());
PROVISIONAL_STRING(k_MovieResourceFormat, "%s.pmf");
PROVISIONAL_STRING(k_MoviePathFormat, "disc0:/sce_lbn0x%x_size0x%x");
PROVISIONAL_VALUE(g_SeqMovieSkipCounter, s32{-1});

namespace {

// Chosen values of the game's data: the movie's output volume at the full music volume (the
// output's largest), and the skip's fade in 60 Hz ticks. The music volume option is scaled by
// the divisor the music takes from the game's data, so that a movie plays as loud as the music
// at the same setting.
constexpr f32 kMovieVolumeFactor = 32768.0f;
constexpr s32 kMovieVolumeMax = 0x8000;  // the output refuses a louder volume
constexpr f32 kMovieSkipFadeTicks = 40.0f;

constexpr s32 kSkipAfterFrames = 120;  // START counts from the 122nd frame on
constexpr u8 kSkipFadeFrames = 41;
constexpr u8 kRequestsFadeCover = 1;
constexpr u32 kPathRoom = 256;

}  // namespace

GAME_BODY(Seq_RequestMovie, void, s32 index) {
  *g_SeqMovieSkipCounter = -1;
  *g_SeqMovieIndex = index;
  g_Gfx->postFlipCall = GAME_FN_TYPE(Seq_StartMovie)::addr;
}

// The movie plays from its place on the disc, named by start sector and size, with the work
// area at the top of the current resource level. An index outside the name table, or a name
// the archive does not hold, starts nothing; the start runs once either way.
GAME_BODY(Seq_StartMovie, void) {
  g_Gfx->postFlipCall = 0;
  const s32 index = *g_SeqMovieIndex;
  if (index < 0 || index >= kMovieNames) return;
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kPathRoom), path = f.alloc<char>(kPathRoom);
  libc::snprintf(g, name, kPathRoom, k_MovieResourceFormat.ptr(), *g_SeqMovieNames[index]);
  const u32 resource = Res_GetByName(g, name);
  if (resource == 0) return;
  const u32 position = CDI_GetDataOffset(g, g_CDI_Registry.ptr()) + load<u32>(resource);
  libc::snprintf(g, path, kPathRoom, k_MoviePathFormat.ptr(), position / kMoviePacketBytes, load<u32>(resource + 4));
  // A volume byte past the option's range (a save's) plays at the output's largest volume or
  // silent: a volume the output refuses would leave the movie's sound unplayed, its blocks
  // thrown away as fast as they are decoded.
  const f32 volume = static_cast<f32>(Config_GetMusicVolume(g, g_Config.ptr())) / k_SndMusicVolumeDivisor;
  Movie_SetVolume(g, std::clamp(alx_trunc_w_s(volume * kMovieVolumeFactor), 0, kMovieVolumeMax));
  const u32 work = CDI_HeapOp(g, g_CDI_Registry.ptr(), 1, 0);
  Movie_Start(g, path, work, GAME_FN_TYPE(Seq_MovieSkipCheck)::addr);
  *g_SeqMovieFadeCount = 0;
}

// START held from the 122nd frame on starts a fade; the movie stops 40 frames later.
GAME_BODY(Seq_MovieSkipCheck, s32) {
  *g_SeqMovieSkipCounter = *g_SeqMovieSkipCounter + 1;
  if (*g_SeqMovieSkipCounter > kSkipAfterFrames && *g_SeqMovieFadeCount == 0) {
    const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
    if ((pad->held & Input_GetMask(g, g_Input.ptr()) & PAD_START) != 0) {
      *g_SeqMovieFadeCount = kSkipFadeFrames;
      Fade_Start(g, g_Fader.ptr(), kRequestsFadeCover, kMovieSkipFadeTicks);
    }
  }
  if (*g_SeqMovieFadeCount == 1) {
    *g_SeqMovieSkipCounter = -1;
    return 1;
  }
  if (*g_SeqMovieFadeCount > 1) *g_SeqMovieFadeCount = static_cast<u8>(*g_SeqMovieFadeCount - 1);
  os::sceKernelPowerTick(g, 0);
  return 0;
}
