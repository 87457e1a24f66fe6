// Writes the seed inputs of every harness into <folder>/<reader>/ (tests/fuzz/corpus when run
// by scripts/fuzz.sh seeds): small valid files of each kind, made with the project's own
// writers where it has them, so that fuzzing starts from inputs that reach deep into each
// reader. The seeds are committed; run this again only when a reader's input changes.
//
// Harnesses that split their input with FuzzedDataProvider read strings and byte runs from
// the front and numbers from the back; Fdp below lays seeds out the same way.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "runtime/core/boot.h"
#include "runtime/core/vfpu.h"
#include "runtime/ge/texture/image_codec.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/net/adhoc_frame.h"
#include "runtime/shell/input_bindings.h"
#include "tests/ge/texture/ktx2_writer.h"
#include "tools/fixtures/cdi_writer.h"
#include "tools/fixtures/exe_writer.h"
#include "tools/fixtures/iso_writer.h"
#include "tools/fixtures/param_sfo.h"
#include "tools/pgf/pgf_writer.h"

namespace fs = std::filesystem;

namespace {

std::string g_out;
using Bytes = std::vector<u8>;

void seed(const std::string& reader, const std::string& name, const Bytes& bytes) {
  const fs::path dir = fs::path(g_out) / reader;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void seed(const std::string& reader, const std::string& name, const std::string& text) {
  seed(reader, name, Bytes(text.begin(), text.end()));
}

Bytes read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put16(Bytes& b, u16 v) {
  b.push_back(u8(v));
  b.push_back(u8(v >> 8));
}
void put32(Bytes& b, u32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(u8(v >> (8 * i)));
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void append(Bytes& b, const std::string& more) { b.insert(b.end(), more.begin(), more.end()); }

// Lays out an input as FuzzedDataProvider reads it: byte runs and strings in order from the
// front, numbers in order from the back (each one most significant byte last in the file).
class Fdp {
 public:
  Fdp& bytes(const Bytes& b) {
    append(front_, b);
    return *this;
  }
  Fdp& text(const std::string& s) {  // ConsumeRandomLengthString: '\' is doubled, "\x" ends it
    for (char c : s) {
      front_.push_back(u8(c));
      if (c == '\\') front_.push_back(u8(c));
    }
    front_.push_back('\\');
    front_.push_back('x');
    return *this;
  }
  // A number of a range needing n bytes, as the offset from the range's minimum.
  Fdp& num(u64 offset, int n) {
    for (int i = n - 1; i >= 0; --i) back_.push_back(u8(offset >> (8 * i)));
    return *this;
  }
  Bytes done() const {
    Bytes out = front_;
    out.insert(out.end(), back_.rbegin(), back_.rend());
    return out;
  }

 private:
  Bytes front_, back_;
};

// ---- images -------------------------------------------------------------------------------

Bytes png(int w, int h, u32 seed_value) {
  std::vector<u32> px(size_t(w) * h);
  for (size_t i = 0; i < px.size(); ++i) px[i] = u32(i * 2654435761u + seed_value) | 0x80000000u;
  Bytes out;
  img_encode_png(px.data(), w, h, out);
  return out;
}

Bytes dds(u32 w, u32 h, u32 mips, const char* fourcc, u32 bits, u32 data_bytes) {
  Bytes b = {'D', 'D', 'S', ' '};
  put32(b, 124);
  put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));
  put32(b, h);
  put32(b, w);
  put32(b, 0);
  put32(b, 0);
  put32(b, mips);
  for (int i = 0; i < 11; ++i) put32(b, 0);
  put32(b, 32);
  if (fourcc) {
    put32(b, 4);
    b.insert(b.end(), fourcc, fourcc + 4);
    for (int i = 0; i < 5; ++i) put32(b, 0);
  } else {
    put32(b, 0x41);
    put32(b, 0);
    put32(b, bits);
    put32(b, 0x00FF0000);
    put32(b, 0x0000FF00);
    put32(b, 0x000000FF);
    put32(b, 0xFF000000);
  }
  put32(b, 0x1000);
  for (int i = 0; i < 4; ++i) put32(b, 0);
  for (u32 i = 0; i < data_bytes; ++i) b.push_back(u8(i * 37 + 11));
  return b;
}

// A raw deflate stream: the zlib stream inside a PNG's IDAT without its header and check.
Bytes raw_deflate_of_png(const Bytes& file) {
  const size_t idat = std::string_view(reinterpret_cast<const char*>(file.data()), file.size()).find("IDAT");
  const u32 len = u32(file[idat - 4]) << 24 | u32(file[idat - 3]) << 16 | u32(file[idat - 2]) << 8 | file[idat - 1];
  return Bytes(file.begin() + long(idat) + 4 + 2, file.begin() + long(idat) + 4 + len - 4);
}

void images(const std::string& pngsuite) {
  const Bytes small = png(7, 5, 1), wide = png(33, 3, 2);
  seed("image_decode", "rgba_7x5.png", small);
  seed("image_decode", "rgba_33x3.png", wide);
  seed("image_decode", "dxt1_8x8_mips.dds", dds(8, 8, 4, "DXT1", 0, 32 + 8 + 8 + 8));
  seed("image_decode", "dxt3_4x4.dds", dds(4, 4, 1, "DXT3", 0, 16));
  seed("image_decode", "dxt5_8x4.dds", dds(8, 4, 1, "DXT5", 0, 32));
  seed("image_decode", "bgra_4x2.dds", dds(4, 2, 1, nullptr, 32, 32));
  if (!pngsuite.empty()) {
    for (const char* name : {"basn0g01.png", "basn0g16.png", "basn2c16.png", "basn3p02.png", "basn4a16.png",
                             "basn6a08.png", "ibasn3p04.png", "ibasn6a16.png", "ftbrn2c08.png", "ftp1n3p08.png"}) {
      const Bytes b = read_all(pngsuite + "/" + name);
      if (!b.empty()) seed("image_decode", name, b);
    }
  }
  for (u8 cap : {2, 3, 5}) {
    Bytes in = {cap};
    append(in, raw_deflate_of_png(cap == 2 ? small : wide));
    seed("inflate", "png_idat_" + std::to_string(cap), in);
  }
  Bytes stored = {4, 0x01, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'};
  seed("inflate", "stored", stored);
  seed("png_roundtrip", "small", Fdp().bytes(Bytes{1, 2, 3, 4, 250, 251, 252, 253}).num(6, 1).num(4, 1).done());
  seed("png_roundtrip", "wide", Fdp().bytes(Bytes(300, 0x5A)).num(2, 1).num(36, 1).done());

  // KTX2: UASTC plain and Zstandard-compressed with odd sizes and levels, and ETC1S.
  seed("ktx2", "uastc_10x6_3_levels.ktx2", ktx2_writer::file(ktx2_writer::uastc(10, 6, 3, false)));
  seed("ktx2", "uastc_zstd_16x8_4_levels.ktx2", ktx2_writer::file(ktx2_writer::uastc(16, 8, 4, true)));
  seed("ktx2", "etc1s_8x8.ktx2", ktx2_writer::file(ktx2_writer::etc1s_grey()));
}

// ---- discs and the executable ---------------------------------------------------------------

void discs() {
  const std::string tmp = (fs::temp_directory_path() / "kestrin-seed.iso").string();
  Bytes boot(100, 0xB0);
  fixture_write_iso(tmp, {{"PSP_GAME/SYSDIR/BOOT.BIN", boot},
                          {"PSP_GAME/PARAM.SFO", fixture_param_sfo("QZTA58213")},
                          {"SUB/FILE.BIN", Bytes{'f', 'i', 'l', 'e'}},
                          {"A;1", Bytes{'a'}}});
  seed("iso_image", "small.iso", read_all(tmp));
  fs::remove(tmp);

  seed("disc_folder", "tree",
       Fdp()
           .text("# extracted\nimage-size 200000\n10 3000 A.BIN\n12 10 SUB/B.BIN\n13 0 EMPTY\n20 2050 SOURCE.CDI\n")
           .text("source SOURCE.CDI\nsize 2050\n0 2048 x.bin\n800 2 y.bin\n")
           .num(0, 1)
           .num(0x5000, 3)
           .num(3000, 2)
           .done());
  seed("disc_folder", "unchecked",
       Fdp()
           .text("10 3000 A.BIN\n20 4096 SOURCE.CDI\n")
           .text("source SOURCE.CDI\n0 2048 x.bin\n1000 -1 gone.bin\n")
           .num(1, 1)
           .num(0xA000, 2)
           .num(8192, 2)
           .done());

  FixtureExe exe;
  exe.file_size = 0;
  exe.segments.push_back({1, 0, 0x200, Bytes(0x100, 0x24)});
  exe.segments.push_back({1, 0x1000, 0x100, Bytes(0x40, 0x08)});
  exe.reloc_sections.push_back({{0x10, 2, 0, 0}, {0x20, 5, 0, 1}, {0x24, 6, 0, 1}, {0x30, 4, 1, 0}});
  seed("elf_relocate", "two_segments", fixture_build_exe(exe));
}

// ---- texture packs ---------------------------------------------------------------------------

const char kIni[] =
    "; a pack index\n[options]\nversion = 1\nhash = xxh64\nignoreAddress = true\nreduceHash = true\n"
    "skipLastDXT1Blocks128x64 = 2\n[games]\nQZTA58213 = other.ini\n[hashes]\n"
    "09a0000000000808deadbeef = a.png\n09a0000000000808deadbeef_1 = sub/b.png\n"
    "0000000000000808cafef00d = ../outside.png\n1111111111111111aaaaaaaa =\n"
    "[filtering]\n09a0000000000808deadbeef = nearest\n[hashranges]\n09a00000,512,512 = 480,272\n"
    "[reducehashranges]\n256,256 = 0.5\n";

void packs() {
  seed("texture_ini", "full.ini", std::string(kIni));
  seed("texture_ini", "override.ini",
       "[games]\nQZTA58213 = other.ini\n[hashes]\n000000000000000000000001_2 = secret.png\n");
  const fs::path src = fs::temp_directory_path() / "kestrin-seed-zip";
  fs::remove_all(src);
  fs::create_directories(src / "sub");
  std::ofstream(src / "textures.ini") << kIni;
  const Bytes p = png(4, 4, 3);
  std::ofstream(src / "a.png", std::ios::binary).write(reinterpret_cast<const char*>(p.data()), long(p.size()));
  std::ofstream(src / "sub/b.png") << "not really an image";
  std::ofstream(src / "empty.txt");
  const std::string zip = (src / "t.zip").string();
  const std::string cmd = "cd " + src.string() + " && zip -q -X " + zip + " textures.ini sub/b.png && zip -q -X -0 " +
                          zip + " a.png empty.txt";
  if (std::system(cmd.c_str()) == 0) seed("texture_zip", "pack.zip", read_all(zip));
  fs::remove_all(src);

  // Identification: an 8888 texture in main memory with a palette-free format, then one in
  // video memory with a palette; numbers from the back in the harness's order.
  for (int v = 0; v < 2; ++v) {
    Fdp f;
    f.text("0.5").text(v ? std::string(reinterpret_cast<const char*>(p.data()), p.size()) : "junk");
    f.bytes(Bytes(64, 0x11)).bytes(Bytes(512, u8(0x40 + v)));
    f.num(v ? 2 : 0, 1)
        .num(v ? 3 : 0, 1)
        .num(v ? 64 : 128, 2)
        .num(v ? 5 : 3, 1)
        .num(4, 1)
        .num(0, 1)
        .num(3, 1)
        .num(v ? 3 : 0, 4)
        .num(v ? 512 : 0, 2)
        .num(v ? 512 : 0, 2)
        .num(1, 4)
        .num(1, 1)
        .num(1, 1)
        .num(v, 1)
        .num(v, 1)
        .num(2, 2)
        .num(0, 2)
        .num(0, 1)
        .num(0, 1)
        .num(480, 2)
        .num(272, 2);
    seed("texture_replace", v ? "palette" : "direct", f.done());
  }
}

// ---- settings and controls --------------------------------------------------------------------

void settings() {
  const fs::path dir = fs::temp_directory_path() / "kestrin-seed-settings";
  fs::create_directories(dir);
  const std::string path = (dir / "kestrin.toml").string();
  setenv("KESTRIN_SETTINGS", path.c_str(), 1);
  gfx_settings_defaults();
  gfx_settings_save();
  seed("settings", "defaults.toml", read_all(path));
  seed("settings", "odd.toml",
       "[output]\nfullscreen = yes\nwindow_scale = 99\nletterbox = [1.5, -2, nan]\n[render]\nres_scale = 3 # x\n"
       "[colour]\nbrightness = 1e40\n[unknown]\nkey = value\n[debug\n=\n");
  input_bindings_reload();
  input_binding_set(INPUT_DEVICE_KEYBOARD, 0, input_binding_get(INPUT_DEVICE_KEYBOARD, 0));
  input_bindings_save();
  seed("controls", "defaults.ini", read_all(input_bindings_path()));
  seed("controls", "profiles.ini",
       "[keyboard]\n0 = 1, 5, 1\n[mouse]\n9 = 3, 0, -1\n[controller:03000000de280000ff11000001000000]\n3 = 5, 1, 2\n"
       "4 = 0, 0, 0\n19 = 6, 0, 1\n[controller:zz]\n1 = 4, 600, 0\n");
  fs::remove_all(dir);
}

// ---- media ----------------------------------------------------------------------------------

Bytes riff_atrac(u16 tag, u16 channels, u16 block_align, u32 fact, u32 frames) {
  Bytes fmt;
  put16(fmt, tag);
  put16(fmt, channels);
  put32(fmt, 44100);
  put32(fmt, 16000);
  put16(fmt, block_align);
  put16(fmt, 0);
  if (tag == 0xFFFE) {
    put16(fmt, 34);
    for (int i = 0; i < 34; ++i) fmt.push_back(u8(i == 22 ? 0x28 : i == 23 ? 0x5C : 0));
  } else {
    put16(fmt, 14);
    for (int i = 0; i < 14; ++i) fmt.push_back(u8(i == 0 ? 1 : i == 2 ? 0x10 : 0));
  }
  Bytes body = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put32(body, u32(fmt.size()));
  append(body, fmt);
  append(body, std::string("fact"));
  put32(body, 8);
  put32(body, fact);
  put32(body, 0);
  append(body, std::string("data"));
  put32(body, block_align * frames);
  for (u32 i = 0; i < block_align * frames; ++i) body.push_back(u8(i * 13));
  Bytes out = {'R', 'I', 'F', 'F'};
  put32(out, u32(body.size()));
  append(out, body);
  return out;
}

Bytes h264_stream() {
  const std::string tmp = (fs::temp_directory_path() / "kestrin-seed.h264").string();
  const std::string cmd =
      "ffmpeg -v error -y -f lavfi -i testsrc2=size=32x16:rate=30 -frames:v 2 -c:v libx264 "
      "-preset ultrafast -pix_fmt yuv420p -threads 1 -bf 0 -x264-params aud=1 -f h264 " +
      tmp;
  if (std::system(cmd.c_str()) != 0) return {};
  Bytes b = read_all(tmp);
  fs::remove(tmp);
  return b;
}

// Packs of 2048 bytes: a pack header, then one PES packet of video or audio.
Bytes program_stream(const Bytes& video, const Bytes& audio) {
  Bytes out;
  auto pes = [&](u8 id, const Bytes& payload, bool sub) {
    const u8 head[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
    out.insert(out.end(), head, head + 14);
    const u32 len = u32(payload.size() + 3 + 5 + (sub ? 4 : 0));
    const u8 p[] = {0, 0, 1, id, u8(len >> 8), u8(len), 0x81, 0x80, 5, 0x21, 0, 1, 0, 1};
    out.insert(out.end(), p, p + sizeof p);
    if (sub) append(out, Bytes{0x00, 0xFF, 0x00, 0x00});
    append(out, payload);
  };
  pes(0xE0, video, false);
  Bytes frame = {0x0F, 0xD0, 0x00, 0x02, 0, 0, 0, 0};
  append(frame, audio);
  pes(0xBD, frame, true);
  return out;
}

void media() {
  seed("atrac", "at3plus", Fdp().bytes(riff_atrac(0xFFFE, 2, 0x118, 4096, 3)).num(4, 1).num(3, 1).num(0, 1).done());
  seed("atrac", "at3", Fdp().bytes(riff_atrac(0x0270, 2, 0xC0, 1024, 2)).num(6, 1).num(2, 1).num(40, 1).done());

  const Bytes h264 = h264_stream();
  if (!h264.empty()) {
    seed("h264", "two_frames", Fdp().bytes(h264).num(3, 1).num(480, 2).num(1, 1).num(4095, 2).num(4095, 2).done());
    Bytes header(96, 0);
    std::memcpy(header.data(), "PSMF0015", 8);
    header[10] = 0x08;
    header[14] = 0x08;
    header[89] = 0x10;
    header[95] = 0x20;
    seed("mpeg", "stream",
         Fdp()
             .bytes(header)
             .bytes(program_stream(h264, Bytes(16, 0x33)))
             .num(3, 1)
             .num(2, 1)
             .num(3, 1)
             .num(1, 1)
             .done());
  }

  Bytes vag;
  for (int block = 0; block < 8; ++block) {
    vag.push_back(u8(block % 5 << 4 | 2));
    vag.push_back(block == 7 ? 1 : block == 2 ? 6 : 0);
    for (int i = 0; i < 14; ++i) vag.push_back(u8(block * 17 + i * 29));
  }
  // Set a voice on the data, key it on and mix a few grains: calls 3, 4, 1 with their
  // arguments (kind, then value) read from the back.
  Fdp sas;
  sas.bytes(vag);
  sas.num(vag.size(), 3).num(256, 2).num(3, 1).num(0, 1);
  auto arg = [&](int kind, u64 value, int n) { sas.num(kind, 1).num(value, n); };
  sas.num(3, 1);
  arg(0, 1, 1), arg(1, 0, 2), arg(2, vag.size(), 2), arg(0, 0, 1), arg(0, 0, 1), arg(0, 0, 1);
  sas.num(4, 1);
  arg(0, 1, 1), arg(0, 0, 1), arg(0, 0, 1), arg(0, 0, 1), arg(0, 0, 1), arg(0, 0, 1);
  for (int g = 0; g < 3; ++g) {
    sas.num(1, 1);
    arg(3, 0, 0), arg(0, 0, 1), arg(0, 0, 1), arg(0, 0, 1), arg(0, 0, 1), arg(0, 0, 1);
  }
  seed("sas", "one_voice", sas.done());
}

// ---- fonts ----------------------------------------------------------------------------------

void fonts() {
  for (int rev : {2, 3}) {
    PgfFontSpec f;
    f.revision = rev;
    f.max_glyph_w = f.max_glyph_h = 8 << 6;
    f.max_glyph_w_px = f.max_glyph_h_px = 8;
    f.max_h_advance = 9 << 6;
    f.dimension_table = {{8 << 6, 8 << 6}};
    f.advance_table = {{9 << 6, 0}};
    for (u32 code : {0x41u, 0x42u, 0x3042u}) {
      PgfGlyphSpec g;
      g.code = code;
      g.width = 6;
      g.height = 7;
      g.left = 1;
      g.top = 7;
      g.order = code == 0x42 ? 2 : 1;
      for (int i = 0; i < 42; ++i) g.pixels.push_back(u8((i * 7 + code) & 15));
      g.advance = {false, 0, 9 << 6, 0};
      f.glyphs.push_back(g);
    }
    Fdp in;
    in.bytes(pgf_write(f).bytes);
    in.num(0x41, 3).num(0x42, 3).num(0x3042, 3).num(0x43, 3);
    in.num(0, 2).num(4096 + 10, 2).num(4096 + 12, 2).num(3, 1).num(64, 2).num(64, 2).num(64, 2);
    seed("pgf", "rev" + std::to_string(rev), in.done());
  }
}

// ---- guest-facing services --------------------------------------------------------------------

void guest() {
  // Save data: save (mode 1) then load (mode 0) of one folder. The record's pointer words carry
  // 0x01 in their top byte (the harness points them into its data area).
  Bytes record(1536, 0);
  auto at = [&](u32 off, const std::string& s) { std::memcpy(&record[off], s.data(), s.size()); };
  auto word = [&](u32 off, u32 v) { std::memcpy(&record[off], &v, 4); };
  at(60, "QZTA58213");
  at(76, "DATA00");
  at(100, "DATA.BIN");
  word(116, 0x01000000);
  word(120, 256);
  word(124, 64);
  at(128, "title");
  at(256, "saved");
  at(384, "detail");
  seed("savedata", "save_then_load",
       Fdp().bytes(record).bytes(Bytes(256, 0x77)).num(1, 1).num(13, 1).num(15, 1).num(0, 1).num(0, 1).done());
  record.assign(1536, 0);
  at(60, "GAME");
  at(76, "../../x");
  word(116, 0x01000000);
  seed("savedata", "names", Fdp().bytes(record).num(0, 1).num(13, 1).done());

  Fdp paths;
  for (const char* p : {"disc0:/A.BIN", "umd0:SUB/B.BIN", "disc0:/sub/new.bin", "disc0:/sce_lbn0xa_size0x5",
                        "disc0:/../secret", "ms0:/PSP/x", "disc0:/EMPTY"})
    paths.text(p).num(1, 4);
  seed("guest_paths", "paths", paths.done());

  // VFPU: every implemented form once, with register fields varied; the words are numbers,
  // read from the back.
  Fdp v;
  for (int r = 1; r < 32; ++r) v.num(1, 1);
  Bytes regs(512);
  for (size_t i = 0; i < regs.size(); i += 4) {
    const float f = float(i) * 0.37f - 40.0f;
    std::memcpy(&regs[i], &f, 4);
  }
  v.bytes(regs).num(256, 2).bytes(Bytes(256, 0x3F));
  u32 x = 12345;
  for (u32 i = 0; i < kVfpuFormCount; ++i) {
    if (g_forms[i].op == VfpuOp::None) continue;
    x = x * 1103515245u + 12345u;
    v.num(g_forms[i].match | (x & ~g_forms[i].mask), 4);
  }
  seed("vfpu", "every_form", v.done());

  // A display list: base 8, vertices at 0x08840000 in through mode with 8888 colours and
  // float positions, one triangle strip, then a textured sprite.
  Bytes list;
  auto cmd = [&](u32 id, u32 arg) { put32(list, id << 24 | (arg & 0xFFFFFF)); };
  cmd(0x10, 0x080000);                                // BASE
  cmd(0x9C, 0x000000);                                // FBP
  cmd(0x9D, 512);                                     // FBW
  cmd(0x12, 1u << 23 | 7u << 2 | 3u << 7);            // VTYPE
  cmd(0x01, 0x840000);                                // VADDR
  cmd(0x04, 4u << 16 | 3);                            // PRIM: triangle strip of 3
  cmd(0xA0, 0x840100);                                // TEXADDR0
  cmd(0xA8, 0x080000 | 8);                            // TEXBUFWIDTH0
  cmd(0xB8, 3 << 8 | 3);                              // TSIZE0 8x8
  cmd(0xC3, 3);                                       // TPSM 8888
  cmd(0x1E, 1);                                       // TME
  cmd(0x12, 1u << 23 | 3u << 0 | 7u << 2 | 3u << 7);  // VTYPE with float texture coordinates
  cmd(0x01, 0x840040);                                // VADDR
  cmd(0x04, 6u << 16 | 2);                            // PRIM: sprite
  cmd(0x0F, 0);                                       // FINISH
  cmd(0x0C, 0);                                       // END
  Bytes data;
  auto vertex = [&](float u, float v, u32 color, float px, float py) {
    auto f = [&](float value) {
      u32 w;
      std::memcpy(&w, &value, 4);
      put32(data, w);
    };
    if (u >= 0) {
      f(u);
      f(v);
    }
    put32(data, color);
    f(px);
    f(py);
    f(0.0f);
  };
  vertex(-1, 0, 0xFF0000FF, 10, 10);
  vertex(-1, 0, 0xFF00FF00, 100, 20);
  vertex(-1, 0, 0xFFFF0000, 40, 90);
  data.resize(0x40, 0);
  vertex(0, 0, 0xFFFFFFFF, 200, 50);
  vertex(8, 8, 0xFFFFFFFF, 232, 82);
  data.resize(0x100, 0);
  for (int i = 0; i < 64; ++i) put32(data, 0xFF000000u | u32(i * 0x040404));
  seed("ge_list", "triangle_and_sprite", Fdp().bytes(list).bytes(data).num(list.size() / 4, 2).done());
}

// ---- mods -----------------------------------------------------------------------------------

void mods() {
  // Two mods: a replacement each (a conflict in another case) and a new resource, then a
  // registry with three entries, an id table and no weapon rows.
  seed("mod_staging", "two_mods",
       Fdp()
           .num(3, 1)
           .text("alpha")
           .num(1, 1)
           .text("WPN_PRM.PRM")
           .text("weapons")
           .text("alpha")
           .num(0, 1)
           .num(0, 1)
           .text("ABC.PMD")
           .text("model")
           .text("beta")
           .num(1, 1)
           .text("wpn_prm.prm")
           .text("other")
           .num(0x08C00000, 4)
           .num(32768 + 3, 2)
           .num(0x08C10000, 4)
           .num(0, 4)
           .done());

  // A chunk as text and the same chunk precompiled, as string.dump would give it.
  const std::string chunk = "local t = {} for i = 1, 3 do t[i] = i * 2 end return t\n";
  seed("lua_chunk", "text.lua", chunk);
  lua_State* L = luaL_newstate();
  Bytes binary;
  if (L && luaL_loadstring(L, chunk.c_str()) == LUA_OK) {
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* out) {
          auto* b = static_cast<Bytes*>(out);
          b->insert(b->end(), static_cast<const u8*>(p), static_cast<const u8*>(p) + n);
          return 0;
        },
        &binary, 0);
  }
  if (L) lua_close(L);
  seed("lua_chunk", "binary.luac", binary);
  // A script with most of the language: attributes, goto, integer and bitwise operators,
  // long strings and comments, escapes, varargs, methods and metatables.
  seed("lua_chunk", "script.lua",
       "local limit <const> = 10\n--[==[ a long\ncomment ]==]\nlocal M = setmetatable({}, {__index = function(t, k) "
       "return k .. '!' end})\nfunction M:twice(x, ...) return 2 * x // 1, select('#', ...) end\n"
       "local s = [[long\nstring]] .. \"\\x41\\u{48}\\z\n   \\65\"\nfor i = 1, limit, 2 do if i % 3 == 0 then goto "
       "continue end s = s .. (i << 2 | 1 ~ 3 & 0xFF) ::continue:: end\n"
       "while #s > 40 do s = s:sub(2) end repeat local x <close> = nil until true\n"
       "return M:twice(0x10, 1.5e3, -2^-2, not nil and 1 or 2, {[1] = 'a'; b = {}})\n");

  // Calls of the vlm module: the harness reads only numbers, so any bytes will do.
  Bytes calls;
  for (u32 i = 0, x = 12345; i < 768; ++i) calls.push_back(u8((x = x * 1103515245u + 12345u) >> 16));
  seed("vlm_api", "calls", calls);
  seed("vlm_api", "few_calls", Bytes(calls.begin(), calls.begin() + 64));
}

// ---- the network -------------------------------------------------------------------------

void network() {
  const Bytes option(24, 'I');
  AdhocFrame f;
  f.kind = AdhocFrameKind::kMatching;
  f.msg = AdhocMatchMsg::kRequest;
  f.src_port = f.dst_port = 3;
  f.src = {0x02, 1, 2, 3, 4, 5};
  f.dst = {0x02, 6, 7, 8, 9, 10};
  f.group = {'K', 'S', 'T', 'E', 'S', 'T', 0, 0};
  f.payload = option;
  seed("adhoc_frame", "matching_request", adhoc_frame_encode(f));
  f.kind = AdhocFrameKind::kPdp;
  f.msg = AdhocMatchMsg::kNone;
  f.dst = kAdhocBroadcastMac;
  const Bytes datagram(256, 0x5A);
  f.payload = datagram;
  seed("adhoc_frame", "pdp_to_all", adhoc_frame_encode(f));
  f.kind = AdhocFrameKind::kBeacon;
  f.payload = {};
  seed("adhoc_frame", "beacon", adhoc_frame_encode(f));
}

// The whole receive path (adhoc_receive_fuzz.cpp): a set-up byte, then records of datagrams,
// frames as the peers of a lobby and a match send them, of time and of the game's calls.
class AdhocScript {
 public:
  explicit AdhocScript(u8 setup) { b_.push_back(setup); }
  // A frame from sender 0 (peer A), 1 (peer B) or 2 (the stranger) as station A, B or C, to all.
  AdhocScript& frame(u8 sender, u8 as, AdhocFrameKind kind, AdhocMatchMsg msg, u16 port, const Bytes& payload) {
    AdhocFrame f;
    f.kind = kind;
    f.msg = msg;
    f.src_port = f.dst_port = port;
    f.src = {0x02, static_cast<u8>(0x0A + as), 0, 0, 0, static_cast<u8>(as + 1)};
    f.dst = kAdhocBroadcastMac;
    f.group = {'K', 'F', 'U', 'Z', 'Z', 0, 0, 0};
    f.payload = payload;
    const Bytes bytes = adhoc_frame_encode(f);
    b_.push_back(0);
    b_.push_back(sender);
    put16(b_, static_cast<u16>(bytes.size()));
    append(b_, bytes);
    return *this;
  }
  AdhocScript& match(u8 sender, AdhocMatchMsg msg, const Bytes& option = {}) {
    return frame(sender, sender, AdhocFrameKind::kMatching, msg, 3, option);
  }
  AdhocScript& pdp(u8 sender, u16 port, const Bytes& datagram) {
    return frame(sender, sender, AdhocFrameKind::kPdp, AdhocMatchMsg::kNone, port, datagram);
  }
  // n frames pass (1..16), the game polling each.
  AdhocScript& time(u8 n) {
    b_.push_back(2);
    b_.push_back(static_cast<u8>(n - 1));
    return *this;
  }
  // which % 4: 0 selects a peer with a 24-byte option, 1 cancels it, 2 selects it with the group
  // name, 3 sends the match packet; bit 1 picks peer B instead of A.
  AdhocScript& call(u8 which) {
    b_.push_back(3);
    b_.push_back(which);
    return *this;
  }
  const Bytes& bytes() const { return b_; }

 private:
  Bytes b_;
};

// A packet of the match links: length, sequence, type, the rest zero but the lost mask.
Bytes link_packet(u8 length, u8 seq, u8 type, u8 lost = 0) {
  Bytes p(length, 0);
  p[0] = length;
  p[1] = seq;
  p[2] = type;
  if (length > 7) p[7] = lost;
  return p;
}

void network_receive() {
  constexpr u8 kState = 12, kLeave = 255;
  Bytes identity(24, 0);
  std::memcpy(identity.data(), "Guesty", 6);
  Bytes hello(136, 0);
  hello[0] = 1;
  std::memcpy(hello.data() + 1, "Hosty", 5);
  const Bytes group = {'K', 'F', 'U', 'Z', 'Z', 0, 0, 0};
  Bytes session(156, 0);
  session[0] = 2;
  // This console hosts: a client asks, is accepted, links, sends to the lobby and leaves.
  seed("adhoc_receive", "lobby_host_join",
       AdhocScript(0x00)
           .match(0, AdhocMatchMsg::kRequest, identity)
           .time(3)
           .call(0)
           .time(3)
           .match(0, AdhocMatchMsg::kAck)
           .time(3)
           .pdp(0, 80, link_packet(24, 1, 1))
           .time(2)
           .match(0, AdhocMatchMsg::kKeepAlive)
           .time(2)
           .match(0, AdhocMatchMsg::kBye)
           .time(4)
           .bytes());
  // This console joins: a host's hellos, its request, the acceptance and the session block.
  seed("adhoc_receive", "lobby_client_join",
       AdhocScript(0x08)
           .match(0, AdhocMatchMsg::kHello, hello)
           .match(1, AdhocMatchMsg::kHello, hello)
           .time(2)
           .call(0)
           .time(2)
           .match(0, AdhocMatchMsg::kAccept, group)
           .time(2)
           .pdp(0, 80, link_packet(16, 1, 2))
           .match(0, AdhocMatchMsg::kCancel, session)
           .time(4)
           .bytes());
  // The lobby's socket read for peer A only, with B and the stranger sending too.
  seed("adhoc_receive", "lobby_from_a",
       AdhocScript(0x18)
           .pdp(0, 80, link_packet(40, 1, 3))
           .pdp(1, 80, link_packet(40, 1, 3))
           .pdp(2, 80, link_packet(40, 1, 3))
           .time(1)
           .pdp(0, 80, link_packet(8, 2, 3))
           .time(2)
           .bytes());
  // A match of two hosted here: the client's state packets, a short one, another's, its leave.
  seed("adhoc_receive", "match_two",
       AdhocScript(0x20)
           .pdp(0, 17, link_packet(240, 1, kState))
           .time(1)
           .pdp(0, 17, link_packet(240, 2, kState))
           .pdp(0, 17, link_packet(240, 3, kState))
           .time(1)
           .pdp(0, 17, {8, 9})
           .time(1)
           .call(3)
           .pdp(1, 17, link_packet(240, 4, kState))
           .pdp(0, 17, link_packet(240, 4, kState))
           .time(2)
           .pdp(0, 17, link_packet(8, 5, kLeave))
           .time(2)
           .bytes());
  // A match of four joined as member 1: the host's packets with its lost mask, member 2's.
  seed("adhoc_receive", "match_four",
       AdhocScript(0x26)
           .pdp(0, 16, link_packet(240, 1, kState))
           .pdp(1, 18, link_packet(240, 1, kState))
           .time(1)
           .pdp(0, 16, link_packet(240, 2, kState, 0b1000))
           .pdp(2, 19, link_packet(240, 1, kState))
           .time(3)
           .pdp(1, 18, link_packet(240, 2, kState))
           .time(16)
           .bytes());
}

// ---- the mission script engine ---------------------------------------------------------------

void putf(Bytes& b, float f) {
  u32 v;
  std::memcpy(&v, &f, 4);
  put32(b, v);
}

// An OMD container: a header word, per section its record count and word offset, the sections
// one after the other (each padded to a word).
Bytes omd(const std::vector<std::pair<int, Bytes>>& sections) {
  Bytes out(4 + 4 * sections.size(), 0);
  for (size_t k = 0; k < sections.size(); ++k) {
    while (out.size() % 4) out.push_back(0);
    const u32 offset = static_cast<u32>(out.size() / 4);
    out[4 + 4 * k] = static_cast<u8>(sections[k].first);
    out[4 + 4 * k + 1] = static_cast<u8>(sections[k].first >> 8);
    out[4 + 4 * k + 2] = static_cast<u8>(offset);
    out[4 + 4 * k + 3] = static_cast<u8>(offset >> 8);
    out.insert(out.end(), sections[k].second.begin(), sections[k].second.end());
  }
  return out;
}

// The harness's input: set-up bytes, the three containers with their lengths, the events.
Bytes mission_input(const Bytes& setup, const Bytes& script, const Bytes& placements, const Bytes& units,
                    const Bytes& events) {
  Bytes out = setup;
  for (const Bytes* b : {&script, &placements, &units}) {
    put16(out, static_cast<u16>(b->size()));
    out.insert(out.end(), b->begin(), b->end());
  }
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

void mission_script() {
  std::vector<std::pair<int, Bytes>> script(57, {0, Bytes{}});
  Bytes header(28, 0);
  header[1] = 1;                       // the phase-1 goals lead to phase 2
  header[4] = 0xB8, header[5] = 0x0B;  // a time limit of 3000 ticks
  header[24] = 10;                     // the player's controls from tick 10
  script[0] = {1, header};
  script[1] = {1, header};
  Bytes meter;
  put32(meter, 0), put32(meter, 100), put32(meter, 50);
  script[7] = {1, meter};
  const auto op = [&script](int opcode, const Bytes& records, int count) { script[12 + opcode] = {count, records}; };
  op(0, {1, 0, 1, 1}, 1);              // radio message 1, clearing first
  op(2, {0, 1, 3, 6, 0, 0, 0, 0}, 1);  // messages 3..6
  op(3, {0, 1, 5, 0, 10, 11, 12, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 1);
  op(4, {3, 0, 0, 0}, 1);           // spawn slot 3
  Bytes move = {2, 0, 0xFF, 0xFF};  // move slot 2 from the origin
  putf(move, 1.0f), putf(move, 2.0f), putf(move, 3.0f);
  op(5, move, 1);
  op(9, {4, 0, 0, 0}, 1);                  // destroy slot 4
  op(10, {5, 0, 0xF6, 0xFF}, 1);           // slot 5 loses 10
  op(11, {0, 0, 1, 0, 1, 0, 2, 0}, 2);     // counter 0 and 1 up
  op(13, {0, 0, 0, 0, 1, 0, 0, 0}, 2);     // timers 0 and 1
  op(16, {0, 0, 13, 0, 11, 0, 16, 0}, 1);  // a branch back to itself
  op(19, {11, 0, 13, 1, 34, 0, 0, 0}, 1);
  op(20, {2, 0, 0, 0, 4, 0, 0, 0}, 1);
  op(23, {2, 0, 0x30, 0x75}, 1);
  op(29, {2, 0, 0, 6, 0, 0, 12, 0, 0, 0, 0, 0}, 1);  // re-arm counter and flag records
  op(31, {0, 0, 7, 0}, 1);
  op(32, {1, 0, 0, 0}, 1);
  script[45] = {2, {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 40, 0, 0, 0}};  // time 5, time 40
  script[46] = {1, {0, 0, 0, 0, 0, 4, 11, 1}};  // slot 4 destroyed: counter 1
  script[47] = {2, {0, 0, 0, 0, 0, 0, 29, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 4, 0, 0, 0}};
  Bytes area = {0, 0, 0, 0, 0, 2, 0, 0};
  putf(area, 0.0f), putf(area, 0.0f), putf(area, 500.0f);
  script[48] = {1, area};
  script[51] = {1, {0, 0, 0, 0, 0, 2, 5, 0, 4, 0, 0, 0}};      // slot 2's flag 4: radio
  script[55] = {1, {0, 0, 0, 0, 0, 5, 0x2C, 1, 0, 0, 34, 0}};  // slot 5 below 300 hit points

  std::vector<std::pair<int, Bytes>> objects(12, {0, Bytes{}});
  Bytes placements;
  for (int i = 0; i < 8; ++i) {
    Bytes p(44, 0);
    p[0] = static_cast<u8>(i == 0 ? 0 : i % 3 + 1);
    p[3] = static_cast<u8>(i == 6 ? 0x04 : i == 7 ? 0x08 : 0);
    p[28] = static_cast<u8>(i == 2 ? 0 : 255);
    p[29] = 255;
    placements.insert(placements.end(), p.begin(), p.end());
  }
  objects[0] = {8, placements};
  Bytes route(64, 0xFF);
  route[0] = 0, route[1] = 0, route[2] = 1, route[3] = 0;
  objects[11] = {1, route};
  const std::vector<std::pair<int, Bytes>> units(11, {0, Bytes{}});

  const Bytes setup = {5, 0, 1, 0, 0x09, 0, 0xFF, 2};
  const Bytes events = {20, 4, 21, 4, 100, 12};
  seed("mission_script", "campaign", mission_input(setup, omd(script), omd(objects), omd(units), events));
  seed("mission_script", "pursuit",
       mission_input({8, 0, 0, 1, 0, 0, 0x0F, 0}, omd(script), omd(objects), omd(units), {}));
  seed("mission_script", "empty", mission_input(Bytes(8, 0), {}, {}, {}, {}));
}

// ---- loaded replay saves ---------------------------------------------------------------------

// The harness's input: the 512-byte header, the object table's bytes with their length, then
// the stream buffer's bytes.
Bytes replay_input(const Bytes& header, const Bytes& table, const Bytes& stream) {
  Bytes out = header;
  out.resize(512, 0);
  put16(out, static_cast<u16>(table.size()));
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

void replay_load() {
  constexpr u32 kStreamOffset = 55'816;  // from the image's start to the stream buffer
  const auto header = [](u32 last_frame, u32 first_record, bool match) {
    Bytes h;
    put32(h, 0), put32(h, last_frame), put32(h, first_record);
    h.insert(h.end(), {1, 5, 4, 2});  // mode select, mission, aircraft, colour
    if (match) h.insert(h.end(), {'U', 'S', 'E', '.'});
    return h;
  };
  // Bank 0 with two registrations: the player (kind 1) and a target (kind 9, two parts).
  Bytes table;
  put32(table, 2);
  table.resize(2052 + 68 * 3, 0);
  table[2052 + 68 + 60] = 1;
  table[2052 + 136 + 32] = 0, table[2052 + 136 + 33] = 2, table[2052 + 136 + 60] = 9;
  // Three frames: the player's entry, then events, each record padded to a word; a wrap marker.
  Bytes stream;
  for (u32 n = 1; n <= 3; ++n) {
    Bytes payload;
    put32(payload, 0);
    putf(payload, 10.0f * n), putf(payload, 200.0f), putf(payload, -5.0f), putf(payload, 1.0f);
    put16(payload, 0x201);  // the player's id, active: the player layout
    putf(payload, 10.0f * n), putf(payload, 200.0f), putf(payload, -5.0f);
    payload.resize(payload.size() + 16, 0x32);
    put16(payload, 0x202), payload.insert(payload.end(), {0, 0});  // the target, no parts
    put16(payload, 0xFFFF);
    put16(payload, 0x201), payload.push_back(22), payload.push_back(0);  // a camera shake
    put16(payload, 0xFFFF);
    while ((payload.size() + 8) % 4) payload.push_back(0);
    put32(stream, static_cast<u32>(payload.size() + 8)), put32(stream, n);
    stream.insert(stream.end(), payload.begin(), payload.end());
  }
  stream.resize(stream.size() + 8, 0);
  seed("replay_load", "three_frames", replay_input(header(3, kStreamOffset, false), table, stream));
  seed("replay_load", "multiplayer", replay_input(header(3, kStreamOffset, true), table, stream));
  seed("replay_load", "misaligned", replay_input(header(3, kStreamOffset + 2, false), table, stream));
  seed("replay_load", "empty", replay_input({}, {}, {}));
}

// ---- the archive's records ---------------------------------------------------------------------

// Bytes at a given offset of a buffer, which grows to hold them.
void put_at(Bytes& b, size_t at, const Bytes& what) {
  if (b.size() < at + what.size()) b.resize(at + what.size(), 0);
  std::copy(what.begin(), what.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
Bytes word(u32 v) {
  Bytes b;
  put32(b, v);
  return b;
}
Bytes fword(float f) {
  Bytes b;
  putf(b, f);
  return b;
}

// A model file of the layout with a sub-header: two nodes (the second the first's child), one
// part, 64 bytes of mesh data and one locator on node 1.
Bytes model_file() {
  Bytes f(592, 0);
  put_at(f, 0, Bytes{'M', 'D', 'Z', '2'});
  f[9] = 2;                    // nodes
  put_at(f, 10, Bytes{1, 0});  // parts
  put_at(f, 28, fword(4.0f));  // radius
  put_at(f, 32, word(64));     // name table
  put_at(f, 36, word(96));     // node table
  put_at(f, 40, word(352));    // part table
  put_at(f, 44, word(448));    // mesh data
  put_at(f, 48, word(512));    // sub-header
  f[64] = 255, put_at(f, 65, Bytes{'R', 'O', 'O', 'T'});
  f[76] = 0, put_at(f, 77, Bytes{'W', 'I', 'N', 'G'});
  for (u32 n = 0; n < 2; ++n)
    for (u32 k = 0; k < 2; ++k)  // rest and inverse bind: identities
      for (u32 d = 0; d < 4; ++d) put_at(f, 96 + 128 * n + 64 * k + 20 * d, fword(1.0f));
  for (u32 k = 0; k < 9; ++k) put_at(f, 352 + 28 + 4 * k, word(k == 0 ? 0 : 0xFFFFFFFF));
  put_at(f, 352 + 64, word(0));
  f[512 + 3] = 1;  // one locator, no 32-byte tables
  f[544] = 1, put_at(f, 545, Bytes{'G', 'U', 'N'});
  put_at(f, 544 + 12, fword(0.5f)), put_at(f, 544 + 28, fword(1.5f));
  return f;
}

// A texture file: one element, an 8x8 indexed image of 64 bytes, then its palette.
Bytes texture_file() {
  Bytes f(32, 0);
  put_at(f, 16, word(32));  // element 0's header
  Bytes h;
  put32(h, 64), put16(h, 8), put16(h, 8), h.push_back(0), h.push_back(0);
  h.resize(16, 0);
  h.resize(16 + 64 + 32, 0x5A);
  append(f, h);
  return f;
}

// A sprite pack: a texture name, two entries (two plain parts; one part with two keys).
Bytes sprite_pack() {
  Bytes p;
  put32(p, 2), p.push_back(1), p.resize(8, 0);
  append(p, std::string("MENU_T\0\0\0\0\0\0", 12));
  const u32 data0 = 64, data1 = data0 + 2 * 68;
  put32(p, data0), put32(p, 2), put32(p, 0), put32(p, 0);
  put32(p, data1), put32(p, 1), put32(p, 2), put32(p, 0);
  p.resize(data1 + 68 + 2 * 92, 0);
  put_at(p, data1 + 68, word(0)), put_at(p, data1 + 68 + 92, word(10));
  return p;
}

// A parameter table: its 4-byte header, then rows of bytes counting up.
Bytes param_table(size_t bytes) {
  Bytes t;
  put32(t, 1);
  for (size_t i = 0; i < bytes; ++i) t.push_back(static_cast<u8>(i % 7));
  return t;
}

// The index (header, then a region record per region, 48 bytes each), then each region's
// records at the offset its record names, counted from the archive's start.
Bytes archive_input(const std::vector<std::pair<std::string, Bytes>>& regions) {
  Bytes a(32 + 48 * regions.size(), 0);
  put_at(a, 12, word(static_cast<u32>(regions.size())));
  for (size_t i = 0; i < regions.size(); ++i) {
    const size_t rec = 32 + 48 * i;
    put_at(a, rec, Bytes(regions[i].first.begin(), regions[i].first.end()));
    put_at(a, rec + 40, word(static_cast<u32>(a.size())));
    put_at(a, rec + 44, word(static_cast<u32>(regions[i].second.size())));
    append(a, regions[i].second);
  }
  return a;
}

void archive_records() {
  const Bytes mission = fixture_cdi_records(
      {fixture_cdi_plain("JET_M", 3, model_file()), fixture_cdi_plain("SKY_T", 4, texture_file()),
       fixture_cdi_plain("MENU.SPR", 5, sprite_pack()), fixture_cdi_plain("PL_PARAM.PRM", 6, param_table(1024)),
       fixture_cdi_plain("WPN_PRM.PRM", 7, param_table(256)), fixture_cdi_plain("TP_PARAM.PRM", 8, param_table(64))});
  const Bytes packed = fixture_cdi_records(
      {fixture_cdi_packed("CAR_M", 9, model_file()), fixture_cdi_packed("CAR_T", 10, texture_file())});
  seed("archive_records", "mission", archive_input({{"MISSION01", mission}}));
  seed("archive_records", "packed", archive_input({{"MISSION01", mission}, {"STAGE", packed}}));
  seed("archive_records", "unended",
       archive_input({{"OPEN", fixture_cdi_records({fixture_cdi_plain("ONE_M", 2, model_file())}, false)}}));
  seed("archive_records", "empty", archive_input({}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder> [pngsuite folder]\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  images(argc > 2 ? argv[2] : "");
  discs();
  packs();
  settings();
  media();
  fonts();
  guest();
  mods();
  network();
  network_receive();
  mission_script();
  replay_load();
  archive_records();
  return 0;
}
