// A disc of the game made for tests: an executable that holds, at their guest addresses, the
// words of the game's data that the code run from it reads, each planted under a name, and a
// small archive. The boot's words are planted from the start; later parts of the game plant
// theirs with plant(). The same words go into a game machine for tests that run in-process.
//
//   SyntheticGame game;                      // the boot's words and archive
//   game.plant_value("k_Something", 0x08a4.., 1.5f);
//   game.write_iso(dir / "game.iso");        // BOOT.BIN at its place, REGFILE.CDI at its sector
//   run the test build with KESTRIN_TEST_BOOT_SHA256 = game.digest_hex()
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/types.h"
#include "tools/fixtures/cdi_writer.h"

class GuestMachine;

struct PlantedData {
  std::string name;  // the global's or constant's name in the game code
  u32 addr;
  std::vector<u8> bytes;
};

class SyntheticGame {
 public:
  // The class table's word for the sequence's handler names this address of the image, where no
  // function stands: the function table is built with the sequence's handler there.
  static constexpr u32 kSequenceHandlerAddr = 0x0880a7f0;
  // The loading text (label 0 of every language's label table) and the glyphs the glyph request
  // asks the system fonts for.
  static constexpr const char* kLoadingText = "LOADING";
  static constexpr u16 kRequestedGlyphs[2] = {'A', 'B'};

  SyntheticGame();

  // A word (or string, or table) of the game's data at its address; a later plant at the same
  // name replaces the earlier one.
  void plant(const std::string& name, u32 addr, std::vector<u8> bytes);
  template <typename T>
  void plant_value(const std::string& name, u32 addr, const T& v) {
    std::vector<u8> b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    plant(name, addr, std::move(b));
  }
  void plant_string(const std::string& name, u32 addr, const std::string& text);
  const std::vector<PlantedData>& planted() const { return planted_; }

  // The archive's regions; the index is made from them.
  std::vector<FixtureCdiRegion> regions;

  // BOOT.BIN: the planted words in loadable segments at their image offsets.
  std::vector<u8> executable() const;
  std::vector<u8> archive() const;
  // The disc image with both at the places the supported release has them; false when the
  // file cannot be written.
  bool write_iso(const std::string& path) const;
  // The executable's digest, for the test build to accept it.
  std::string digest_hex() const;

  // The system fonts the glyph request is rendered from (ltn0.pgf and jpn0.pgf), written into
  // dir for KESTRIN_FONTDIR; false when they cannot be written.
  static bool write_fonts(const std::string& dir);

  // The planted words written into a test machine's memory.
  void plant_into(GuestMachine& m) const;

 private:
  std::vector<PlantedData> planted_;
};

// The values a word watched with KESTRIN_WATCH_U32 took in a run's log, each with the vblank at
// which it was seen.
std::vector<std::pair<u64, u32>> watched_values(const std::string& log, u32 addr);
