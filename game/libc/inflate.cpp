// zlib's inflater on the guest's stream record, over the host's zlib. The host stream record
// and zlib's inflate state hold host pointers, so they live on the host (a host object under
// the stream's state word), never in guest memory where a stray write could redirect them.
// The guest still pays for them as with the game's own zlib: inflateInit_ asks the stream's
// zalloc for a first block (the state word; it also holds the text of the last message), and
// zlib's window, a plain byte buffer it indexes by its own bounded counters, is a block of its
// own asked of zalloc with zlib's item count and size.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/libc/inflate.h"
#include "game/libc/libc.h"
#include "runtime/core/host_objects.h"

namespace {

// The first block asked of zalloc: the room of the game's zlib's inflate state (some 7 KB;
// the host zlib's is about as much, and takes host memory instead). Its first bytes hold the
// guest's copy of the host zlib's last message.
constexpr u32 kFirstBlockBytes = 0x2000;
constexpr u32 kExtraBlocks = 4;
constexpr u32 kMsgBytes = 64;

struct InflateHost {
  u32 stream = 0;                         // the guest stream it belongs to
  u32 first = 0;                          // the first block, as zalloc returned it: the stream's state word
  u32 zalloc = 0, zfree = 0, opaque = 0;  // the guest stream's, for the current call
  GuestContext* ctx = nullptr;            // the current call's context: zalloc and zfree run on it
  u32 self = 0;
  u32 host_bytes = 0;  // of zlib's allocations held on the host, within the first block's room
  std::vector<std::unique_ptr<u8[]>> host_blocks;
  struct {
    u32 at = 0;     // masked guest address (0: a free slot)
    u32 addr = 0;   // the address zalloc returned
    u32 bytes = 0;  // its size
  } extra[kExtraBlocks];
  z_stream zs{};
};

u32 inflate_round16(u64 v) { return static_cast<u32>((v + 15) & ~u64{15}); }
u32 inflate_to_ram_end(u32 addr) { return kGuestRamSize - (addr & kGuestAddrMask); }
Game game_of(const InflateHost* h) { return Game{h->ctx, h->self}; }

// zlib's allocator: on the host while the first block's room lasts (zlib's state), else a
// block of its own from the guest's zalloc (the window).
voidpf host_alloc(voidpf opaque, uInt items, uInt size) {
  auto* h = static_cast<InflateHost*>(opaque);
  const u64 bytes = u64{items} * size;
  if (bytes > kGuestRamSize) return Z_NULL;
  if (inflate_round16(bytes) <= kFirstBlockBytes - kMsgBytes - h->host_bytes) {
    h->host_bytes += inflate_round16(bytes);
    h->host_blocks.push_back(std::make_unique<u8[]>(bytes));
    return h->host_blocks.back().get();
  }
  auto* slot = std::find_if(std::begin(h->extra), std::end(h->extra), [](const auto& e) { return e.at == 0; });
  if (slot == std::end(h->extra)) return Z_NULL;
  const u32 addr = libc::ZAllocFn(h->zalloc)(game_of(h), h->opaque, items, size);
  if (addr == 0) return Z_NULL;
  if (bytes > inflate_to_ram_end(addr) || (addr & kGuestAddrMask) == 0) {
    libc::ZFreeFn(h->zfree)(game_of(h), h->opaque, addr);
    return Z_NULL;
  }
  *slot = {addr & kGuestAddrMask, addr, static_cast<u32>(bytes)};
  return guest_ptr(addr);
}

void host_free(voidpf opaque, voidpf p) {
  auto* h = static_cast<InflateHost*>(opaque);
  auto held = std::find_if(h->host_blocks.begin(), h->host_blocks.end(), [p](const auto& b) { return b.get() == p; });
  if (held != h->host_blocks.end()) {
    h->host_blocks.erase(held);  // its room in the first block is not handed out again
    return;
  }
  const u32 at = static_cast<u32>(static_cast<const u8*>(p) - g_ram);
  for (auto& e : h->extra) {
    if (e.at != 0 && e.at == at) {
      const u32 addr = e.addr;
      e = {};
      libc::ZFreeFn(h->zfree)(game_of(h), h->opaque, addr);
      return;
    }
  }
}

// The output range cut short of the inflater's own blocks, so that no stream writes over the
// host state; 0 with *inside set when it starts inside one.
u32 out_room(const InflateHost* h, u32 out, u32 room, bool* inside) {
  const u32 o = out & kGuestAddrMask;
  auto cut = [&](u32 lo, u32 size) {
    if (o >= lo && o - lo < size) *inside = true;
    if (o < lo && lo - o < room) room = lo - o;
  };
  cut(h->first & kGuestAddrMask, kFirstBlockBytes);
  for (const auto& e : h->extra) {
    if (e.at != 0) cut(e.at, e.bytes);
  }
  return *inside ? 0 : room;
}

// The host stream set from the guest record for one call: input and output ranges cut at the
// end of guest RAM, totals, and the allocator the record names.
bool load(InflateHost* h, libc::ZStreamP s, Game g) {
  h->zalloc = s->zalloc.addr();
  h->zfree = s->zfree.addr();
  h->opaque = s->opaque;
  h->ctx = g.ctx;
  h->self = g.self;
  bool inside = false;
  z_stream& z = h->zs;
  z.next_in = guest_ptr(s->next_in);
  z.avail_in = std::min(s->avail_in, inflate_to_ram_end(s->next_in));
  z.next_out = guest_ptr(s->next_out);
  z.avail_out = out_room(h, s->next_out, std::min(s->avail_out, inflate_to_ram_end(s->next_out)), &inside);
  z.total_in = s->total_in;
  z.total_out = s->total_out;
  return !inside;
}

// The guest record brought up to date after a call of the host zlib.
void store(InflateHost* h, libc::ZStreamP s) {
  const z_stream& z = h->zs;
  const u32 read = static_cast<u32>(z.next_in - guest_ptr(s->next_in));
  const u32 written = static_cast<u32>(z.next_out - guest_ptr(s->next_out));
  s->next_in += read;
  s->avail_in -= read;
  s->next_out += written;
  s->avail_out -= written;
  s->total_in = static_cast<u32>(z.total_in);
  s->total_out = static_cast<u32>(z.total_out);
  s->data_type = z.data_type;
  s->adler = static_cast<u32>(z.adler);
  if (z.msg && h->first != 0) {
    char msg[kMsgBytes] = {};
    std::strncpy(msg, z.msg, kMsgBytes - 1);
    guest_write(g_ram, h->first, msg, kMsgBytes);
    s->msg = h->first;
  } else {
    s->msg = 0;
  }
}

// The host record of a stream set up by inflateInit_, or null.
std::shared_ptr<InflateHost> attach(libc::ZStreamP s) {
  if (!s || s->state == 0) return nullptr;
  auto h = host_object_find<InflateHost>(s->state);
  if (!h || h->stream != s.addr() || h->first != s->state) return nullptr;
  return h;
}

}  // namespace

namespace libc {

GAME_BODY(zcalloc, u32, u32 opaque, u32 items, u32 size) { return calloc(g, items, size).addr(); }

GAME_BODY(zcfree, void, u32 opaque, u32 address) { free(g, Ptr<void>(address)); }

GAME_BODY(inflateInit_, s32, ZStreamP strm, Ptr<const char> version, s32 stream_size) {
  if (!version || *version.host() != '1' || stream_size != static_cast<s32>(sizeof(ZStream))) return kZVersionError;
  if (!strm) return kZStreamError;
  strm->msg = 0;
  if (!strm->zalloc) {
    strm->zalloc = zcalloc;
    strm->opaque = 0;
  }
  if (!strm->zfree) strm->zfree = zcfree;
  strm->state = 0;

  const u32 first = strm->zalloc(g, strm->opaque, 1, kFirstBlockBytes);
  if (first == 0) return kZMemError;
  if (inflate_to_ram_end(first) < kFirstBlockBytes) {
    strm->zfree(g, strm->opaque, first);
    return kZMemError;
  }
  auto h = host_object_make<InflateHost>(first);
  h->stream = strm.addr();
  h->first = first;
  h->zs.zalloc = host_alloc;
  h->zs.zfree = host_free;
  h->zs.opaque = h.get();
  load(h.get(), strm, g);
  const int r = ::inflateInit_(&h->zs, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  store(h.get(), strm);
  if (r != Z_OK) {
    host_object_drop<InflateHost>(first);
    strm->zfree(g, strm->opaque, first);
    return r;
  }
  strm->state = first;
  return kZOk;
}

GAME_BODY(inflate, s32, ZStreamP strm, s32 flush) {
  const auto h = attach(strm);
  if (!h) return kZStreamError;
  if (!load(h.get(), strm, g)) return kZStreamError;  // the output would overwrite the inflater's blocks
  const int r = ::inflate(&h->zs, flush);
  store(h.get(), strm);
  return r;
}

GAME_BODY(inflateEnd, s32, ZStreamP strm) {
  const auto h = attach(strm);
  if (!h) return kZStreamError;
  load(h.get(), strm, g);
  ::inflateEnd(&h->zs);  // the window goes back to zfree here, the state to the host
  const u32 first = strm->state;
  host_object_drop<InflateHost>(first);
  strm->state = 0;
  strm->zfree(g, strm->opaque, first);
  return kZOk;
}

}  // namespace libc
