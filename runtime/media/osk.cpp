/*
 * Asks the host user for a line of text and converts it between the guest's UTF-16 and the host's
 * UTF-8. osk_host_input picks the installed prompt function or the standard-input one, then cuts a
 * confirmed answer to the caller's capacity. The scripted prompt replays queued answers from
 * static state, so osk_script_set has to run before the prompts it should answer.
 */
#include "runtime/media/osk.h"

#include <cstdio>

namespace {

OskPromptFn s_prompt = nullptr;
std::vector<OskScriptAnswer> s_answers;
size_t s_next_answer = 0;
std::vector<OskScriptAsk> s_asked;

// Cuts text to at most max UTF-16 units without splitting a surrogate pair.
void cut_units(std::u16string* s, size_t max) {
  if (s->size() <= max) return;
  s->resize(max);
  // A cut after a high surrogate would leave half a character: "ab" plus U+1F600 cut to 3 units
  // ends in D83D, which is removed to leave "ab".
  if (!s->empty() && s->back() >= 0xD800 && s->back() <= 0xDBFF) s->pop_back();
}

void put_utf8(std::string* out, u32 cp) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void osk_set_prompt(OskPromptFn fn) { s_prompt = fn; }

bool osk_host_input(const std::u16string& prompt, const std::u16string& initial, std::u16string* out, u32 capacity) {
  *out = initial;
  // One unit is kept back from the text, so a capacity of 1 could hold no character.
  if (capacity < 2) return false;
  const std::u16string shown = prompt.empty() ? u"Enter a name:" : prompt;
  OskPromptFn fn = s_prompt ? s_prompt : osk_prompt_stdin;
  bool ok = fn(shown, initial, out, capacity);
  if (ok) cut_units(out, capacity - 1);
  return ok;
}

// The capacity must be at least 1, or capacity - 1 wraps; osk_host_input guarantees 2.
bool osk_prompt_stdin(const std::u16string& prompt, const std::u16string& initial, std::u16string* out, u32 capacity) {
  std::printf("%s [%s] (at most %u characters; Enter keeps it, end of input cancels): ",
              osk_utf16_to_utf8(prompt).c_str(), osk_utf16_to_utf8(initial).c_str(), capacity - 1);
  std::fflush(stdout);
  std::string line;
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') line += static_cast<char>(c);
  // Text typed before the end of input still counts as an answer; only an empty read cancels.
  if (c == EOF && line.empty()) {
    std::printf("\n");
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *out = line.empty() ? initial : osk_utf8_to_utf16(line);
  cut_units(out, capacity - 1);
  return true;
}

void osk_script_set(std::vector<OskScriptAnswer> answers) {
  s_answers = std::move(answers);
  s_next_answer = 0;
  s_asked.clear();
}

const std::vector<OskScriptAsk>& osk_script_asked() { return s_asked; }

bool osk_prompt_script(const std::u16string& prompt, const std::u16string& initial, std::u16string* out, u32 capacity) {
  // Recorded before the check for remaining answers, so cancelled prompts show up in the log too.
  s_asked.push_back({prompt, initial, capacity});
  if (s_next_answer >= s_answers.size()) return false;
  const OskScriptAnswer& a = s_answers[s_next_answer++];
  if (a.confirm) *out = a.text;
  return a.confirm;
}

std::string osk_utf16_to_utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    u32 c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    put_utf8(&out, c);
  }
  return out;
}

std::u16string osk_utf8_to_utf16(const std::string& s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    u8 b = static_cast<u8>(s[i]);
    // Counts the continuation bytes announced by the lead byte; -1 marks a byte that cannot start
    // a character, such as 0x80 or 0xFF.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    u32 cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
    if (ok) {
      for (int k = 1; k <= extra; ++k) {
        u8 cb = static_cast<u8>(s[i + static_cast<size_t>(k)]);
        if ((cb & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (cb & 0x3F);
      }
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static const u32 k_min[] = {0, 0x80, 0x800, 0x10000};
    // ok is tested first because extra may be -1, which must not index k_min. C0 80 decodes to 0,
    // below the two-byte minimum 0x80, and is refused.
    if (ok && (cp < k_min[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
    if (!ok) {
      out += u'\uFFFD';
      // Steps over one byte only, so decoding resumes at the next one; C0 80 becomes two U+FFFD.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}
