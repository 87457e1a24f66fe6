/*
 * Drives the utility dialog, on-screen keyboard, system parameter and module calls the way a game
 * would: arguments go into guest registers, and v0, guest memory and the log line are checked
 * afterwards. The fixture resets the dialog state before each test and swaps the keyboard's host
 * prompt for a script, so answers come from a list and the prompts asked can be inspected. The
 * keyboard tests add helpers that lay out a request and its field records in guest memory. One
 * test stands outside the fixture and feeds the real prompt from standard input.
 */
#include "runtime/media/utility_dialogs.h"

#include <unistd.h>

#include <cstdio>

#include "runtime/media/osk.h"
#include "tests/media/memstick_fixture.h"

namespace {

class Utility : public MemstickTest {
 protected:
  void SetUp() override {
    MemstickTest::SetUp();
    // Dialog states and the loaded-module list are globals, so without this a dialog left open by
    // one test would make the next start report busy.
    utility_reset();
    osk_set_prompt(osk_prompt_script);
    osk_script_set({});
  }
  void TearDown() override {
    osk_set_prompt(nullptr);
    MemstickTest::TearDown();
  }
  // Runs one handler and returns its v0. v1 is filled with 0xBAD first, so the zero check shows
  // that the handler itself cleared it. last_log keeps only the output of the latest call.
  u32 call(RecompFn fn, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0) {
    m.ctx.a0() = a0;
    m.ctx.a1() = a1;
    m.ctx.a2() = a2;
    m.ctx.v1() = 0xBAD;
    last_log = capture_stdout([&] { fn(&m.ctx, m.ram); });
    EXPECT_EQ(m.ctx.v1(), 0u);
    return m.ctx.v0();
  }
  std::string last_log;
};

struct Dialog {
  const char* name;
  RecompFn init, update, status, shutdown;
};
// The name is the log prefix; the tests append InitStart or ShutdownStart to it to build the
// expected lines.
const Dialog k_dialogs[] = {
    {"sceUtilitySavedata", hle_sceUtilitySavedataInitStart, hle_sceUtilitySavedataUpdate,
     hle_sceUtilitySavedataGetStatus, hle_sceUtilitySavedataShutdownStart},
    {"sceUtilityOsk", hle_sceUtilityOskInitStart, hle_sceUtilityOskUpdate, hle_sceUtilityOskGetStatus,
     hle_sceUtilityOskShutdownStart},
};

TEST_F(Utility, StatusProtocolOfBothDialogs) {
  for (const Dialog& d : k_dialogs) {
    const std::string name = d.name;
    param(8, "GAME", "S");  // a size query; for the keyboard a request without fields
    EXPECT_EQ(call(d.shutdown), 0x80110001u) << name;
    EXPECT_EQ(last_log, "[hle] " + name + "ShutdownStart: not open\n");
    EXPECT_EQ(call(d.init, 0), 0x80110002u);
    EXPECT_EQ(last_log, "[hle] " + name + "InitStart(NULL) -> INVALID_ADDRESS\n");

    EXPECT_EQ(call(d.init, kParam), 0u);
    const u32 expect_result = name == "sceUtilityOsk" ? 1u : 0u;  // no fields: cancelled
    EXPECT_EQ(m.peek<u32>(kParam + 28), expect_result);
    EXPECT_NE(last_log.find("[hle] " + name +
                            "InitStart(param=08900000) -- no dialog is presented in this build; "
                            "it will report " +
                            (expect_result ? "CANCELED" : "OK") + "\n"),
              std::string::npos)
        << last_log;
    // The address is null again, yet the answer is the already-open code, not the invalid-address
    // one seen above: the open check comes before the address check.
    EXPECT_EQ(call(d.init, 0), 0x80110001u);
    EXPECT_EQ(last_log, "[hle] " + name + "InitStart: already open (status 1)\n");
    // The order matters because reading the status moves it on. The start leaves 1, which is
    // reported once and then becomes 2; an update turns 2 into 3, and a further update leaves it
    // there. Shutdown gives 4, again reported once, and then the status rests at 0.
    const struct {
      RecompFn fn;
      u32 v0;
    } steps[] = {{d.status, 1}, {d.status, 2},   {d.update, 0}, {d.status, 3}, {d.update, 0},
                 {d.status, 3}, {d.shutdown, 0}, {d.status, 4}, {d.status, 0}, {d.status, 0}};
    for (const auto& s : steps) EXPECT_EQ(call(s.fn), s.v0) << name;
    EXPECT_EQ(call(d.shutdown), 0x80110001u);
  }
  // The two dialogs are independent.
  param(8, "GAME", "S");
  EXPECT_EQ(call(hle_sceUtilitySavedataInitStart, kParam), 0u);
  EXPECT_EQ(call(hle_sceUtilityOskInitStart, kParam), 0u);
  EXPECT_EQ(g_savedata, 1u);
  EXPECT_EQ(g_osk, 1u);
}

TEST_F(Utility, SecondSavedataStartStillSavesButReportsBusy) {
  param(13, "GAME", "S");
  set_data("first");
  ASSERT_EQ(call(hle_sceUtilitySavedataInitStart, kParam), 0u);
  EXPECT_EQ(m.peek<u32>(kParam + 28), 0u);
  // A marker in the result word, to show that the refused start does not write a result.
  m.poke<u32>(kParam + 28, 0x1234);
  set_data("second");
  EXPECT_EQ(call(hle_sceUtilitySavedataInitStart, kParam), 0x80110001u);
  // The request is carried out even though the start is refused, so the file holds the second data
  // while the result word keeps its marker.
  EXPECT_EQ(read_file(folder("GAMES") / "DATA.BIN"), "second");
  EXPECT_EQ(m.peek<u32>(kParam + 28), 0x1234u);
  // A failing request reaches the game only as the dialog result.
  ASSERT_EQ(call(hle_sceUtilitySavedataShutdownStart), 0u);
  // Reading the status once consumes the 4 left by shutdown and returns the dialog to 0; without
  // it the next start would be refused as already open.
  call(hle_sceUtilitySavedataGetStatus);
  param(0, "GAME", "MISSING");
  EXPECT_EQ(call(hle_sceUtilitySavedataInitStart, kParam), 0u);
  EXPECT_EQ(m.peek<u32>(kParam + 28), 0x80110301u);
}

// A keyboard request at kParam with its fields at kFields.
constexpr u32 kFields = 0x08901000;
constexpr u32 kUtilityDialogsOut = 0x08902000;

class Osk : public Utility {
 protected:
  // Clears 1024 bytes of the record first, so the result word and any fields of an earlier request
  // do not carry over.
  void request(u32 count) {
    for (u32 i = 0; i < 0x400; i += 4) m.poke<u32>(kParam + i, 0);
    m.poke<u32>(kParam + 48, count);
    m.poke<u32>(kParam + 52, kFields);
  }
  // Fills field record i, 52 bytes each, and gives it 0x400 bytes of text space: the description
  // in the first half, the initial text in the second. Each text may thus have at most 255 units
  // plus its terminator. Field 1 has its record at 0x08901034 and its texts at 0x08903400 and
  // 0x08903600. The result word at +44 starts at 0.
  void field(u32 i, const std::u16string& desc, const std::u16string& initial, u32 out_len, u32 limit, u32 out) {
    const u32 f = kFields + i * 52;
    const u32 text = 0x08903000 + i * 0x400;
    put16(text, desc);
    put16(text + 0x200, initial);
    m.poke<u32>(f + 28, text);
    m.poke<u32>(f + 32, text + 0x200);
    m.poke<u32>(f + 36, out_len);
    m.poke<u32>(f + 40, out);
    m.poke<u32>(f + 44, 0);
    m.poke<u32>(f + 48, limit);
  }
  // The loop runs one step past the text to write the terminating zero unit.
  void put16(u32 addr, const std::u16string& s) {
    for (size_t i = 0; i <= s.size(); ++i) m.poke<u16>(addr + 2 * static_cast<u32>(i), i < s.size() ? s[i] : 0);
  }
  std::u16string get16(u32 addr) {
    std::u16string s;
    while (u16 c = m.peek<u16>(addr + 2 * static_cast<u32>(s.size()))) s += c;
    return s;
  }
};

TEST_F(Osk, FieldsGetTheHostAnswerWithinTheirLimit) {
  const std::u16string long_text(300, u'Z');
  // Capacity counts UTF-16 units including the terminator. It is the smallest of the buffer
  // length, the limit plus one, and 256, where a length or limit of 0 does not restrict. Limit 16
  // gives 17; length 5 with limit 10 gives 5, so four characters fit. A limit of 0xFFFFFFFF must
  // still give 256, not wrap to 0 when one is added. A capacity of 1 has room only for the
  // terminator, so the prompt is skipped and the field counts as cancelled.
  const struct {
    const char* what;
    u32 out_len, limit;
    OskScriptAnswer answer;
    u32 capacity;           // as the prompt is asked (0: not asked)
    std::u16string output;  // in the game's buffer
    u32 result;
  } cases[] = {
      {"confirmed", 0, 16, {true, u"ACE"}, 17, u"ACE", 2},
      {"cancelled", 0, 16, {false, u"ACE"}, 17, u"Init", 1},
      {"cut to the limit", 0, 16, {true, u"ABCDEFGHIJKLMNOPQRST"}, 17, u"ABCDEFGHIJKLMNOP", 2},
      {"cut to the length", 5, 0, {true, u"ABCDEFG"}, 5, u"ABCD", 2},
      {"limit above length", 5, 10, {true, u"ABCDEFG"}, 5, u"ABCD", 2},
      {"no limit, 256 at most", 0, 0, {true, long_text}, 256, long_text.substr(0, 255), 2},
      {"too long a length", 1000, 0, {true, long_text}, 256, long_text.substr(0, 255), 2},
      {"huge limit", 0, 0xFFFFFFFF, {true, u"X"}, 256, u"X", 2},
      {"no room to type", 1, 0, {true, u"ACE"}, 0, u"", 1},
      {"non-ASCII", 0, 0, {true, u"\u00e9\u65e5\U0001F600"}, 256, u"\u00e9\u65e5\U0001F600", 2},
  };
  for (const auto& c : cases) {
    request(1);
    field(0, u"Pilot name", u"Init", c.out_len, c.limit, kUtilityDialogsOut);
    for (u32 i = 0; i < 0x400; i += 4) m.poke<u32>(kUtilityDialogsOut + i, 0xFFFFFFFF);
    osk_script_set({c.answer});
    // No round shuts its dialog down, so the next start would be refused without this reset.
    utility_reset();
    ASSERT_EQ(call(hle_sceUtilityOskInitStart, kParam), 0u) << c.what;
    // The dialog result stays 0 even when the player cancels; only the field's own result word, 2
    // or 1, tells the two apart.
    EXPECT_EQ(m.peek<u32>(kParam + 28), 0u) << c.what;
    EXPECT_EQ(get16(kUtilityDialogsOut), c.output) << c.what;
    // The unit after the terminator must keep its 0xFFFF fill. For "ACE" the text takes bytes 0 to
    // 5, the terminator 6 and 7, and the check reads byte 8.
    EXPECT_EQ(m.peek<u16>(kUtilityDialogsOut + 2 * static_cast<u32>(c.output.size()) + 2), 0xFFFF) << c.what;
    EXPECT_EQ(m.peek<u32>(kFields + 44), c.result) << c.what;
    if (c.capacity) {
      ASSERT_EQ(osk_script_asked().size(), 1u) << c.what;
      EXPECT_EQ(osk_script_asked()[0].capacity, c.capacity) << c.what;
      EXPECT_EQ(osk_script_asked()[0].prompt, u"Pilot name");
      EXPECT_EQ(osk_script_asked()[0].initial, u"Init");
    } else {
      EXPECT_TRUE(osk_script_asked().empty()) << c.what;
    }
    EXPECT_NE(last_log.find(c.result == 2 ? "[hle] osk field 0 -> ok\n" : "[hle] osk field 0 -> cancel\n"),
              std::string::npos);
  }
}

TEST_F(Osk, SeveralFieldsEmptyPromptsAndBadCounts) {
  request(2);
  field(0, u"", u"", 0, 0, kUtilityDialogsOut);
  field(1, u"Second", u"B", 0, 0, 0);  // no output buffer: asked, nothing written
  osk_script_set({{true, u"one"}, {true, u"two"}});
  ASSERT_EQ(call(hle_sceUtilityOskInitStart, kParam), 0u);
  ASSERT_EQ(osk_script_asked().size(), 2u);
  EXPECT_EQ(osk_script_asked()[0].prompt, u"Enter a name:");
  EXPECT_EQ(osk_script_asked()[1].prompt, u"Second");
  EXPECT_EQ(get16(kUtilityDialogsOut), u"one");
  EXPECT_EQ(m.peek<u32>(kFields + 52 + 44), 2u);

  // The field records from above are still in memory, so it is the count alone that makes the
  // request end as cancelled without asking.
  for (u32 count : {0u, 9u}) {
    utility_reset();
    request(count);
    osk_script_set({{true, u"x"}});
    ASSERT_EQ(call(hle_sceUtilityOskInitStart, kParam), 0u);
    EXPECT_TRUE(osk_script_asked().empty());
    EXPECT_EQ(m.peek<u32>(kParam + 28), 1u);
  }
}

TEST(OskStdin, ReadsLinesAsUtf8) {
  // Three prompts answered from standard input: a new text, an empty line, the end of input.
  char path[] = "/tmp/kestrin-osk-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char input[] = "h\xc3\xa9llo w\xf0\x9f\x98\x80rld\r\n\n";
  ASSERT_EQ(write(fd, input, sizeof input - 1), static_cast<ssize_t>(sizeof input - 1));
  lseek(fd, 0, SEEK_SET);
  // Keeps the real standard input so that it can be put back for later tests.
  int saved = dup(0);
  dup2(fd, 0);
  // The end-of-file flag of stdin is sticky; it is cleared here so the prompts can read, and again
  // after the third prompt has reached the end.
  std::clearerr(stdin);
  std::u16string a, b, c;
  bool ok_a = false, ok_b = false, ok_c = true;
  std::string shown = capture_stdout([&] {
    // Capacity 9 leaves 8 units for text. Seven are used before the emoji, which needs two, so it
    // is dropped whole along with what follows.
    ok_a = osk_host_input(u"Name", u"old", &a, 9);
    ok_b = osk_host_input(u"", u"old", &b, 8);
    ok_c = osk_host_input(u"Name", u"old", &c, 8);
  });
  dup2(saved, 0);
  close(saved);
  close(fd);
  unlink(path);
  std::clearerr(stdin);
  EXPECT_TRUE(ok_a);
  EXPECT_EQ(a, u"h\u00e9llo w");  // 7 units: the emoji's surrogate pair is not split
  EXPECT_TRUE(ok_b);
  EXPECT_EQ(b, u"old");
  EXPECT_FALSE(ok_c);
  // End of input returns false but still hands back the initial text.
  EXPECT_EQ(c, u"old");
  EXPECT_NE(shown.find("Name [old]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Enter a name: [old]"), std::string::npos) << shown;
  // Both the invalid byte and the sequence cut off by the end of the string become one replacement
  // character each.
  EXPECT_EQ(osk_utf8_to_utf16("a\xff\xc3"), u"a\uFFFD\uFFFD");
  EXPECT_EQ(osk_utf16_to_utf8(u"\u00e9\U0001F600"), "\xc3\xa9\xf0\x9f\x98\x80");
}

TEST_F(Utility, SystemParameters) {
  const u32 out = 0x08905000;
  const struct {
    u32 id, v0;
    s32 value;  // written (0x7777 = untouched)
    const char* log;
  } ints[] = {
      {1, 0x80110101, 0x7777, "[hle] sceUtilityGetSystemParamInt(NICKNAME) -> UNEXPECTED_PARAMTYPE\n"},
      {2, 0, 0, "[hle] sceUtilityGetSystemParamInt(id=2) -> 0\n"},
      {4, 0, 1, "[hle] sceUtilityGetSystemParamInt(id=4) -> 1\n"},
      {5, 0, 1, nullptr},
      {8, 0, 1, "[hle] sceUtilityGetSystemParamInt(id=8) -> 1\n"},
      {9, 0, 1, nullptr},
      {10, 0, 0, nullptr},
      {0, 0x80110103, 0x7777, "[hle] sceUtilityGetSystemParamInt(id=0) -> INVALID_PARAMID\n"},
      {11, 0x80110103, 0x7777, "[hle] sceUtilityGetSystemParamInt(id=11) -> INVALID_PARAMID\n"},
      {0xFFFFFFFF, 0x80110103, 0x7777, "[hle] sceUtilityGetSystemParamInt(id=-1) -> INVALID_PARAMID\n"},
  };
  for (const auto& c : ints) {
    // The marker is set anew for each id, so a refused query can be seen to leave the result word
    // alone.
    m.poke<s32>(out, 0x7777);
    EXPECT_EQ(call(hle_sceUtilityGetSystemParamInt, c.id, out), c.v0) << c.id;
    EXPECT_EQ(m.peek<s32>(out), c.value) << c.id;
    if (c.log) { EXPECT_EQ(last_log, c.log); }
  }
  EXPECT_EQ(call(hle_sceUtilityGetSystemParamInt, 8, 0), 0u);  // no result word

  m.poke_str(out, "xxxxxxxxxxxx");
  EXPECT_EQ(call(hle_sceUtilityGetSystemParamString, 1, out, 128), 0u);
  EXPECT_EQ(m.peek_str(out), "KESTRIN");
  EXPECT_EQ(m.peek_str(out + 8), "xxxx");  // 8 bytes written
  EXPECT_EQ(last_log, "[hle] sceUtilityGetSystemParamString(NICKNAME) -> \"KESTRIN\"\n");
  // The size is checked against 128, not against the 8 bytes the name needs.
  EXPECT_EQ(call(hle_sceUtilityGetSystemParamString, 1, out, 127), 0x80110102u);
  EXPECT_EQ(last_log, "[hle] sceUtilityGetSystemParamString(NICKNAME, bufsize=127) -> UNEXPECTED_PARAMSIZE\n");
  EXPECT_EQ(call(hle_sceUtilityGetSystemParamString, 8, out, 128), 0x80110101u);
  EXPECT_EQ(last_log, "[hle] sceUtilityGetSystemParamString(id=8) -> UNEXPECTED_PARAMTYPE\n");
}

TEST_F(Utility, ModuleLoadsAreTrackedInOneList) {
  EXPECT_EQ(call(hle_sceUtilityLoadNetModule, 0x0101), 0u);
  EXPECT_EQ(last_log, "[hle] sceUtilityLoadNetModule(0101) -- surface is HLE'd, nothing to load\n");
  EXPECT_EQ(call(hle_sceUtilityLoadNetModule, 0x0101), 0x80111102u);
  EXPECT_EQ(last_log, "[hle] sceUtilityLoadNetModule(0101) -> ALREADY_LOADED\n");
  EXPECT_EQ(call(hle_sceUtilityLoadAvModule, 0x0101), 0x80111102u);  // one list for both kinds
  EXPECT_EQ(call(hle_sceUtilityLoadAvModule, 0x0300), 0u);
  EXPECT_EQ(call(hle_sceUtilityUnloadNetModule, 0x0101), 0u);
  EXPECT_EQ(last_log, "[hle] sceUtilityUnloadNetModule(0101)\n");
  EXPECT_EQ(call(hle_sceUtilityUnloadNetModule, 0x0101), 0x80111103u);
  EXPECT_EQ(last_log, "[hle] sceUtilityUnloadNetModule(0101) -> NOT_LOADED\n");
  EXPECT_EQ(g_loaded_n, 1u);
  EXPECT_EQ(g_loaded[0], 0x0300u);

  // These 31 ids join 0x0300 to make 32 entries, which fills the list, so the next new id is
  // refused.
  for (u32 id = 1; id < 32; ++id) EXPECT_EQ(call(hle_sceUtilityLoadAvModule, 0x1000 + id), 0u);
  EXPECT_EQ(call(hle_sceUtilityLoadNetModule, 0x2000), 0x80111101u);
  EXPECT_EQ(last_log, "[hle] sceUtilityLoadNetModule(2000) -> INVALID_ID (tracker full)\n");
  // Unloading from the middle keeps the others.
  EXPECT_EQ(call(hle_sceUtilityUnloadNetModule, 0x0300), 0u);
  EXPECT_EQ(call(hle_sceUtilityLoadAvModule, 0x1005), 0x80111102u);
  EXPECT_EQ(call(hle_sceUtilityLoadNetModule, 0x2000), 0u);
}

}  // namespace
