// The HUD elements' functions and data: each at its address and found by name.
#include "game/hud/elements/elements.h"
#include "tests/game/hud/hud_fixture.h"
#include "tests/support/registration.h"

namespace {

// Keeps the table to one name a line, and is undefined again straight after it so that the short
// name can't clash further down.
#define ENTRY(fn) FUNCTION_AT(fn)
// The weapons, targets, mission status, markers, contacts, reticles and boresight.
constexpr FunctionAt k_elements[] = {
    ENTRY(Hud_DrawLauncherIcons),
    ENTRY(Hud_DrawCounterFrames),
    ENTRY(Hud_DrawWeaponCounters),
    ENTRY(Hud_DrawRangeGauge),
    ENTRY(Hud_DrawWeaponModeLabel),
    ENTRY(Hud_DrawPanelSprite),
    ENTRY(Hud_DrawLockMarkers),
    ENTRY(Hud_DrawAlignIndicator),
    ENTRY(Hud_DrawTargetKindIcon),
    ENTRY(Hud_DrawMatchRoster),
    ENTRY(Hud_DrawDirectionArrow),
    ENTRY(Hud_DrawTargetInfo),
    ENTRY(Hud_DrawMissionLabel),
    ENTRY(Hud_DrawMeterIcon),
    ENTRY(Hud_DrawMeterBar),
    ENTRY(Hud_DrawMissionCounter),
    ENTRY(Hud_DrawClock),
    ENTRY(Hud_DrawTargetMarkers),
    ENTRY(Hud_FindSightBlocker),
    ENTRY(Hud_CanLockTarget),
    ENTRY(Hud_DrawLockableMark),
    ENTRY(Hud_DrawRingMarkerA),
    ENTRY(Hud_DrawRingMarkerB),
    ENTRY(Hud_DrawRingMarkerC),
    ENTRY(Hud_DrawRingMarkerD),
    ENTRY(Hud_DrawLockCount),
    ENTRY(Hud_ClearLockCount),
    ENTRY(Hud_DrawRadarSymbolA),
    ENTRY(Hud_DrawRadarSymbolB),
    ENTRY(Hud_ContactColour),
    ENTRY(Hud_FindMatchPlayer),
    ENTRY(Hud_IsMarkedPeer),
    ENTRY(Hud_IsRadarDisturbed),
    ENTRY(Hud_PredictImpact),
    ENTRY(Hud_DrawBombReticle),
    ENTRY(Hud_DrawDispenserReticle),
    ENTRY(Hud_DrawForwardReticle),
    ENTRY(Hud_DrawWideRing),
    ENTRY(Hud_DrawForwardMark),
    ENTRY(Hud_DrawFreeLookBoresight),
    ENTRY(Hud_DrawLockAngleReadout),
    ENTRY(Hud_DrawTeamBeacons),
};
#undef ENTRY

// Adds nothing to the base fixture; it gives the suite its own name in the test output.
class HudElementsRegistration : public HudTest {};

TEST_F(HudElementsRegistration, EveryElementIsAtItsAddressAndFoundByName) {
  // The count is written out by hand, so an entry dropped from the table by accident fails here
  // instead of silently going untested. Change it together with the table.
  EXPECT_EQ(std::size(k_elements), 42u);
  expect_functions_at(k_elements);
  // A lower bound on top of the exact check; the name is streamed so that a failure tells which
  // entry is at fault.
  for (const FunctionAt& f : k_elements) EXPECT_GE(f.addr, 0x1E000000u) << f.name;
  // Each data entry is an address, a name and a size in bytes.
  expect_data_at({{g_HudSightCursor.addr, "g_HudSightCursor", 4}, {k_HudDamageFormat.addr, "k_HudDamageFormat", 16}});
  // Reads the text through the registered address, so it checks the contents there as well as the
  // place. The format takes a number and then a single character, and with its terminator needs
  // five of the 16 bytes.
  EXPECT_EQ(std::string(&*Ptr<const char>(k_HudDamageFormat.addr)), "%d%c");
}

}  // namespace
