// The movie screen: the subtitle set-up, the cues typed as the movie's frames pass, and the
// choice of the next screen when the movie has stopped.
#include "game/frontend/movie_screen.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/movie/movie.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"

// Movies 1 to 4 and 9 carry subtitles; movie 9's are the ones with the speaker table.
PROVISIONAL_VALUE(k_MovieSubtitleIds, std::array<s16, kMovieSubtitleIds>{-1, 6001, 6002, 6003, 6004, -1, -1, -1, -1,
                                                                         kMovieExtraSubtitle, -1, -1, -1, -1, -1, -1});
// The number is the subtitle id and not the movie's: movie 1 has id 6001 and loads
// "movie_sub6001".
PROVISIONAL_STRING(k_MovieSubtitleFormat, "movie_sub%d");
PROVISIONAL_STRING(k_MovieMessageFormat, "mes_mv%d");
PROVISIONAL_STRING(k_MovieExtraFormat, "mes_mv%d_sp");
PROVISIONAL_STRING(k_MovieExtraName, "movie_speakers");
PROVISIONAL_VALUE(k_MovieStyles, std::array<MovieStyle, kMovieStyles>{
                                     {{1, 0, 240, 232, 30}, {0, 0, 40, 220, 30}, {1, 0, 240, 200, 45}}});
// Indexed by movie number minus 5. Movies 5, 6, 7 and 12 are in chain A, movie 9 is in chain B,
// and 8, 10 and 11 end without a successor.
PROVISIONAL_VALUE(k_MovieChains,
                  std::array<u8, kMovieChained>{kMovieChainA, kMovieChainA, kMovieChainA, kMovieChainNone, kMovieChainB,
                                                kMovieChainNone, kMovieChainNone, kMovieChainA});
PROVISIONAL_VALUE(k_MovieShape, MovieShape{1.0f, 20.0f});

namespace {

constexpr u8 kRequestHasReturnArg = 0x8;
constexpr u8 kPresenceMovie = 6, kPresenceReturn = 8;
constexpr s32 kNameBytes = 32, kBlockNameBytes = 16;
constexpr u32 kExtraTableOffset = 8;
constexpr s8 kFirstChained = 5, kLastChained = 12;

// The movie number comes from a signed request byte, so both ends are checked before the table is
// read. Outside the table the answer is -1, the same as for a movie without subtitles.
s16 subtitle_id(s32 movie) { return movie >= 0 && movie < kMovieSubtitleIds ? *k_MovieSubtitleIds[movie] : -1; }

// The movie that chain A plays after `movie`: 5 → 1, 6 → 2, 7 → 12, 12 → 3, any other 0.
s8 chain_a_next(s32 movie) {
  switch (movie) {
    case 5: return 1;
    case 6: return 2;
    case 7: return 12;
    case 12: return 3;
    default: return 0;
  }
}

void format(Game g, Ptr<char> out, u32 size, Ptr<const char> fmt, s32 value) {
  libc::snprintf(g, out, size, fmt, value);
}

void movie_screen_create(Game g, ObjectP o, MovieScreenWorkP w) {
  const TypedMessageP block = g_MovieSubtitle.ptr();
  // The block is a global that outlives the screen object. Clearing it keeps the text and state of
  // an earlier movie out of this one.
  libc::memset(g, block, 0, sizeof(TypedMessage));
  const NavRequestP req(o->user_word);
  w->next = static_cast<u8>(req->arg_b);
  w->returnArg = (req->presence & kRequestHasReturnArg) != 0 ? static_cast<u8>(req->arg_d) : 0;
  w->subtitles = 0;
  w->cues = 0;
  w->style = 0;
  const s8 m = Nav_GetRequestArg5(g, g_Nav.addr);
  const s16 id = subtitle_id(m);
  if (id >= 0) {
    GuestFrame frame(g);
    const Ptr<char> name = frame.alloc<char>(kNameBytes);
    format(g, name, kNameBytes, Ptr<const char>(k_MovieSubtitleFormat.addr), id);
    const u32 resource = Res_GetByName(g, name);
    // If the resource is missing, subtitles stays 0 and movie_screen_draw returns at once, while
    // the movie is still requested below.
    if (resource != 0) {
      w->subtitles = resource;
      w->cues = resource + kMovieCuesOffset;
    }
    if (id == kMovieExtraSubtitle) {
      // The speaker file drops the id's last digit: 6042 / 10 is 604, giving "mes_mv604_sp". With
      // its terminator that takes 13 of the 16 bytes.
      format(g, block.at(&TypedMessage::speakerFile), kBlockNameBytes, Ptr<const char>(k_MovieExtraFormat.addr),
             id / 10);
      // Without the resource there is no name table (the text service shows no names).
      const u32 names = Res_GetByName(g, Ptr<const char>(k_MovieExtraName.addr));
      block->speakerTable = names ? names + kExtraTableOffset : 0;
      w->style = 1;
    }
  }
  // Movie 4 has subtitles too but keeps style 0, and movie 9 keeps the style 1 set above.
  if (m >= 1 && m <= 3) w->style = 2;
  w->lastFrame = 0;
  // Draw skips a cue whose text id equals lastCue, so it starts at -1, before any cue has been
  // started.
  w->lastCue = -1;
  // One bit per movie: movie 4 sets 0x10. The mask keeps the shift count within 0 to 31, as a
  // larger one is undefined for a 32-bit value.
  g_Config->unlock_flags = g_Config->unlock_flags | (1u << (static_cast<u32>(m) & 31));
  Seq_RequestMovie(g, m);
}

void leave(Game g, MovieScreenWorkP w) {
  GuestFrame frame(g);
  const NavRequestP r = frame.alloc<NavRequest>();
  Nav_ClearRequest(g, r);
  const s8 from = Nav_GetHistory(g, g_Nav.addr, 0);
  const s8 m = Nav_GetRequestArg5(g, g_Nav.addr);
  const auto go = [&](s8 screen, NavRequestP args) { Nav_Request(g, g_Nav.addr, screen, args); };
  // The order of these tests decides. The screen the movie was entered from comes first, then the
  // play mode, and only then the chain, so a movie started from the gallery returns there even if
  // it has a successor.
  if (from == kScreenTitle && *g_SeqMovieFadeCount != 0) {
    go(kScreenTitle, NavRequestP{});
  } else if (from == kScreenCampaignMap) {
    r->presence = kPresenceReturn;
    r->arg_d = static_cast<s8>(w->returnArg);
    go(kScreenCampaignMap, r);
  } else if (from == kScreenGallery) {
    go(kScreenGallery, NavRequestP{});
  } else if (Config_GetPlayMode(g, g_Config.ptr()) != 0) {
    go(static_cast<s8>(w->next), NavRequestP{});
  } else if (m >= kFirstChained && m <= kLastChained && *k_MovieChains[m - kFirstChained] != kMovieChainNone) {
    r->presence = kPresenceMovie;
    if (*k_MovieChains[m - kFirstChained] == kMovieChainA) {
      // The final screen travels along in arg_b, so the next movie's screen object finds it in its
      // own request. Movie 7 leads to 12, 12 to 3, and 3 lies outside the chained range, so leave
      // then goes to that final screen.
      r->arg_b = static_cast<s8>(w->next);
      r->arg_c = chain_a_next(m);
    } else {
      // Chain B replaces the stored next screen: after movie 9 comes movie 11, then the title.
      // Movie 11's table entry is kMovieChainNone, which ends the chain.
      r->arg_b = kScreenTitle;
      r->arg_c = 11;
    }
    go(kScreenMovie, r);
  } else {
    go(static_cast<s8>(w->next), NavRequestP{});
  }
}

void movie_screen_draw(Game g, MovieScreenWorkP w) {
  if (w->subtitles == 0) return;
  const TypedMessageP block = g_MovieSubtitle.ptr();
  // Cut to the signed 16-bit width of the cue's start and of lastFrame, with which it is compared.
  const s16 f = static_cast<s16>(*g_SeqMovieSkipCounter & 0xFFFF);
  const s16 count = load<s16>(w->subtitles + kMovieCueCountOffset);
  const Ptr<MovieCue> cues(w->cues);
  const s16 id = subtitle_id(Nav_GetRequestArg5(g, g_Nav.addr));
  for (s32 i = 0; i < count; ++i) {
    const MovieCue cue = cues[i];
    // A cue starts when its frame lies after the previous draw's frame and not after this one.
    // From 100 to 103, cues at 101 and 103 match and one at 100 doesn't, so frames passed between
    // two draws lose no cue. If several match, the last one in the table stays in the block.
    if (!(w->lastFrame < cue.start && cue.start <= f) || cue.text == w->lastCue) continue;
    const MovieStyle style = *k_MovieStyles[w->style];
    block->state = kTypedNew;
    block->align = style.align;
    block->scale = k_MovieShape->typing;
    block->record = cue.text;
    w->lastCue = cue.text;
    block->mode = 0;
    block->x = style.x;
    block->y = style.y;
    block->linger = style.linger;
    // The file name follows the same rule as the speaker file: 6042 becomes "mes_mv604", while
    // 6001 is used whole as "mes_mv6001".
    format(g, block.at(&TypedMessage::file), kBlockNameBytes, Ptr<const char>(k_MovieMessageFormat.addr),
           id == kMovieExtraSubtitle ? id / 10 : id);
  }
  // Outside the loop, because a line goes on being typed and shown in draws where no new cue
  // starts.
  if (block->state != kTypedFinished) {
    Gfx_BeginObject(g, g_Gfx.ptr(), k_MovieShape->depth);
    Mes_DrawTyped(g, MesColourPairP(g_FontSvc.addr), block);
    Gfx_EndObject(g, g_Gfx.ptr());
  }
  // Stored after the loop, which needs the previous draw's frame as its lower limit.
  w->lastFrame = f;
}

}  // namespace

GAME_BODY(MovieScreen_Handler, void, ObjectP o, u8 msg, u32) {
  const MovieScreenWorkP w = object_work<MovieScreenWork>(o);
  switch (msg) {
    case MSG_CREATE: movie_screen_create(g, o, w); break;
    case MSG_UPDATE:
      if (Movie_IsPlaying(g) == 0) leave(g, w);
      VLM_Timer_DecByDeltaRounded(g, g_FontSvc.addr, g_MovieSubtitle.addr);
      break;
    case MSG_DESTROY: Menu_ShowMesString(g, Ptr<const char>{}, 0, -1); break;
    case MSG_FRONT_DRAW: movie_screen_draw(g, w); break;
    default: break;
  }
}
GAME_BODY_AT_WORD(MovieScreen_Handler, g_ObjClassTable[kScreenMovie].at(&ObjClassRecord::handler).addr());
