// Pictures of named moments: each moment's picture taken once, after its settling frames, as a
// PNG of the displayed framebuffer; every entry into a moment logged with the game's note.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/ge/diag/frame_moments.h"
#include "runtime/ge/texture/image_codec.h"
#include "tests/ge/ge_fixture.h"

namespace {

constexpr u32 kMomentsFb = 0x04000000;

// The moments the fake game is at, one per presented frame.
std::vector<GameMoment> s_moment_script;
size_t s_moment_at = 0;
GameMoment moments_fake_reader(const u8*) {
  return s_moment_at < s_moment_script.size() ? s_moment_script[s_moment_at] : GameMoment{};
}
void moments_fake_note(const u8*, char* out, u32 cap) { std::snprintf(out, cap, "note %zu", s_moment_at); }

class FrameMoments : public GeTest {
 protected:
  void SetUp() override {
    GeTest::SetUp();
    frame_moments_reset();
    s_moment_script.clear();
    s_moment_at = 0;
  }
  void TearDown() override {
    frame_moments_reset();
    GeTest::TearDown();
  }
  // Presents one frame per moment of the script, the framebuffer's first pixel (8888) set to
  // the frame's number; the log.
  std::string present_all() {
    return capture_stdout([&] {
      for (s_moment_at = 0; s_moment_at < s_moment_script.size(); ++s_moment_at) {
        m.poke<u32>(kMomentsFb, 0xFF000000u | static_cast<u32>(s_moment_at));
        frame_moments_frame(m.ram, kMomentsFb, 3, 512);
      }
    });
  }
  // The first pixel of a written picture, or 0 when there is none.
  static u32 first_pixel(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<u8> bytes(1 << 20);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    int w = 0, h = 0;
    u32* px = img_decode(bytes.data(), bytes.size(), &w, &h);
    const u32 first = px && w == 480 && h == 272 ? px[0] : 0;
    std::free(px);
    return first;
  }
};

TEST_F(FrameMoments, EachMomentIsTakenOnceAfterItSettles) {
  TempDir dir;
  const std::string folder = dir / "made/here";
  ScopedEnv env("KESTRIN_MOMENTS", folder.c_str());
  frame_moments_set_reader(moments_fake_reader);
  frame_moments_set_note(moments_fake_note);
  const GameMoment title{"title", 2}, flight{"flight", 0};
  // Frames 0-4 the title, 5 none, 6-8 the title again, 9-10 flight.
  s_moment_script = {title, title, title, title, title, {}, title, title, title, flight, flight};
  const std::string log = present_all();
  // The title's picture is frame 2 (held for two frames), the flight's its first frame (9).
  EXPECT_EQ(first_pixel(folder + "/title.png"), 0xFF000002u);
  EXPECT_EQ(first_pixel(folder + "/flight.png"), 0xFF000009u);
  EXPECT_EQ(log.find("[moment] title: wrote " + folder + "/title.png"), log.rfind("[moment] title: wrote ")) << log;
  // Every entry is logged with the note and the process's resident memory, the title's second
  // one too.
  for (const char* entry :
       {"[moment] title entered at vblank ", ": note 0, host RSS ", ": note 6, host RSS ", ": note 9, host RSS "})
    EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;
  const size_t rss = log.find("host RSS ") + 9;
  EXPECT_GT(std::strtoull(log.c_str() + rss, nullptr, 10), 0u) << log;
  EXPECT_EQ(log.compare(log.find('\n', rss) - 4, 5, " KiB\n"), 0) << log;
  EXPECT_EQ(frame_moments_path("title"), folder + "/title.png");
}

TEST_F(FrameMoments, NothingIsWrittenWithoutAFolderAReaderOrAPlainName) {
  TempDir dir;
  {
    ScopedEnv env("KESTRIN_MOMENTS", nullptr);
    frame_moments_set_reader(moments_fake_reader);
    s_moment_script = {{"title", 0}};
    EXPECT_EQ(present_all(), "");
    EXPECT_FALSE(frame_moments_on());
  }
  frame_moments_reset();
  const std::string folder = dir / "m";
  ScopedEnv env("KESTRIN_MOMENTS", folder.c_str());
  EXPECT_FALSE(frame_moments_on()) << "no reader";
  frame_moments_set_reader(moments_fake_reader);
  // A name that is no plain file name is no moment.
  s_moment_script = {{"../escape", 0}, {"", 0}, {"a/b", 0}};
  EXPECT_EQ(present_all(), "");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
