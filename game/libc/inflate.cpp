// zlib's inflater on the guest's stream record, over the host's zlib. The host stream record
// and every allocation of the host zlib live in blocks of guest memory that the guest
// stream's zalloc hands out: the first block (asked for at inflateInit_) holds an InflateHost
// record with the host stream, and zlib's inflate state is carved from the rest of it; zlib's
// window, too large for it, is a block of its own, asked of zalloc with zlib's own item count
// and size. No state of the inflater is kept anywhere else between calls.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/libc/inflate.h"
#include "game/libc/libc.h"

namespace {

// The first block asked of zalloc: the InflateHost record and the host zlib's inflate state
// (some 7 KB on a 64-bit host; the game's own zlib asks about as much for its state). Should a
// host zlib want more, its state becomes a block of its own.
constexpr u32 kFirstBlockBytes = 0x2000;
constexpr u32 kHostMagic = 0x4B5A4C49;
constexpr u32 kExtraBlocks = 4;
constexpr u32 kMsgBytes = 64;

// The record at the first 16-byte aligned host address of the first block. Its host pointers
// (the host stream's, zlib's state) stay valid for the life of the process: the guest RAM
// block never moves.
struct InflateHost {
  u32 magic;
  u32 stream;       // the guest stream it belongs to
  u32 first;        // the first block, as zalloc returned it
  u32 first_bytes;  // bytes of the first block from this record on
  u32 carved;       // of which handed out (this record included)
  u32 zalloc, zfree, opaque;  // the guest stream's, for the current call
  GuestContext* ctx;  // the current call's context: zalloc and zfree run on it
  u32 self;
  struct {
    u32 at;     // masked guest address (0: a free slot)
    u32 addr;   // the address zalloc returned
    u32 bytes;  // its size
  } extra[kExtraBlocks];
  char msg[kMsgBytes];  // the guest's copy of the host zlib's last message
  z_stream zs;
};
static_assert(sizeof(InflateHost) + 16 <= kFirstBlockBytes);

u32 round16(u64 v) { return static_cast<u32>((v + 15) & ~u64{15}); }
u32 to_ram_end(u32 addr) { return kGuestRamSize - (addr & kGuestAddrMask); }
u32 guest_addr_of(const void* p) { return static_cast<u32>(static_cast<const u8*>(p) - g_ram); }
Game game_of(const InflateHost* h) { return Game{h->ctx, h->self}; }

InflateHost* host_record(u32 first) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(guest_ptr(first));
  return reinterpret_cast<InflateHost*>((p + 15) & ~uintptr_t{15});
}

// zlib's allocator: carved from the first block while it has room, else a block of its own
// from the guest's zalloc.
voidpf host_alloc(voidpf opaque, uInt items, uInt size) {
  auto* h = static_cast<InflateHost*>(opaque);
  const u64 bytes = u64{items} * size;
  if (bytes > kGuestRamSize) return Z_NULL;
  if (round16(bytes) <= h->first_bytes - h->carved) {
    u8* p = reinterpret_cast<u8*>(h) + h->carved;
    h->carved += round16(bytes);
    return p;
  }
  auto* slot = std::find_if(std::begin(h->extra), std::end(h->extra), [](const auto& e) { return e.at == 0; });
  if (slot == std::end(h->extra)) return Z_NULL;
  const u32 addr = libc::ZAllocFn(h->zalloc)(game_of(h), h->opaque, items, size);
  if (addr == 0) return Z_NULL;
  if (bytes > to_ram_end(addr) || (addr & kGuestAddrMask) == 0) {
    libc::ZFreeFn(h->zfree)(game_of(h), h->opaque, addr);
    return Z_NULL;
  }
  *slot = {addr & kGuestAddrMask, addr, static_cast<u32>(bytes)};
  return guest_ptr(addr);
}

void host_free(voidpf opaque, voidpf p) {
  auto* h = static_cast<InflateHost*>(opaque);
  const u8* q = static_cast<const u8*>(p);
  const u8* base = reinterpret_cast<const u8*>(h);
  if (q >= base && q < base + h->first_bytes) return;  // carved: it goes with the first block
  const u32 at = guest_addr_of(q);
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
  z.avail_in = std::min(s->avail_in, to_ram_end(s->next_in));
  z.next_out = guest_ptr(s->next_out);
  z.avail_out = out_room(h, s->next_out, std::min(s->avail_out, to_ram_end(s->next_out)), &inside);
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
  if (z.msg) {
    std::strncpy(h->msg, z.msg, kMsgBytes - 1);
    h->msg[kMsgBytes - 1] = '\0';
    s->msg = guest_addr_of(h->msg);
  } else {
    s->msg = 0;
  }
}

// The host record of a stream set up by inflateInit_, or null.
InflateHost* attach(libc::ZStreamP s) {
  if (!s || s->state == 0 || to_ram_end(s->state) < kFirstBlockBytes) return nullptr;
  InflateHost* h = host_record(s->state);
  if (h->magic != kHostMagic || h->stream != s.addr() || h->first != s->state) return nullptr;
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
  if (to_ram_end(first) < kFirstBlockBytes) {
    strm->zfree(g, strm->opaque, first);
    return kZMemError;
  }
  InflateHost* h = host_record(first);
  std::memset(h, 0, sizeof *h);
  h->magic = kHostMagic;
  h->stream = strm.addr();
  h->first = first;
  h->first_bytes = kFirstBlockBytes - static_cast<u32>(reinterpret_cast<u8*>(h) - guest_ptr(first));
  h->carved = round16(sizeof *h);
  h->zs.zalloc = host_alloc;
  h->zs.zfree = host_free;
  h->zs.opaque = h;
  load(h, strm, g);
  const int r = ::inflateInit_(&h->zs, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  store(h, strm);
  if (r != Z_OK) {
    h->magic = 0;
    strm->zfree(g, strm->opaque, first);
    return r;
  }
  strm->state = first;
  return kZOk;
}

GAME_BODY(inflate, s32, ZStreamP strm, s32 flush) {
  InflateHost* h = attach(strm);
  if (!h) return kZStreamError;
  if (!load(h, strm, g)) return kZStreamError;  // the output would overwrite the inflater's state
  const int r = ::inflate(&h->zs, flush);
  store(h, strm);
  return r;
}

GAME_BODY(inflateEnd, s32, ZStreamP strm) {
  InflateHost* h = attach(strm);
  if (!h) return kZStreamError;
  load(h, strm, g);
  ::inflateEnd(&h->zs);  // the window goes back to zfree here, the state with the first block
  const u32 first = strm->state;
  h->magic = 0;
  strm->state = 0;
  strm->zfree(g, strm->opaque, first);
  return kZOk;
}

}  // namespace libc
