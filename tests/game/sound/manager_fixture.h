// The game's sound manager over the real sound library and 3D emitter module: the library as
// its start leaves it (library_fixture.h), the 3D module with planted constants, two banks
// registered, the manager's image constants planted and its pages cleared. The stream
// controller is faked at its addresses.
//
// Slot 0: bank number 72 (ids 0x02......), a 3D bank of 20 entries: near 10, hold 50, far 100.
// Slot 1: bank number 118 (ids 0x30......), a plain bank of 20 entries.
#pragma once
#include <cmath>

#include "game/sound/3d/emitters.h"
#include "game/sound/3d/listener_math.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"
#include "tests/game/sound/library_fixture.h"

inline constexpr u16 k3DBankNumber = 72, kPlainBankNumber = 118;
inline constexpr u16 kManagerBankEntries = 20;
inline constexpr u32 kVecs = kSndScratch + 0x3000;  // room for test vectors, 16 bytes apart

class ManagerTest : public LibraryTest {
 protected:
  // Factors chosen apart from 1 so that a wrong one shows.
  static constexpr f32 kVolumeScale = 0.5f, kRadius = 30.0f, kPlay3DLimit = 60.0f, kAtObjectLimit = 40.0f;
  static constexpr f32 kPlay3DScale = 1.0f, kPlay3DThirdScale = 3.0f, kAtObjectScale = 1.0f, kAtObjectThirdScale = 5.0f;
  static constexpr f32 kMoveScale = 1.0f, kMoveThirdScale = 7.0f, kUpdateScale = 1.0f, kUpdateThirdScale = 9.0f;
  static constexpr f32 kListenerScale = 1.0f, kListenerAxisScale = 1.0f, kDelayedFloor = 0.25f;

  ManagerTest() {
    plant_3d_constants();
    plant_manager_constants();
    EXPECT_EQ(Snd3D_Init(g()), 0);
    stream_tick = &m.fake(Snd_StreamControlTick);
    m.fake(Snd_AtracStopSlot);
    m.fake(Snd_StreamStopNow);

    const SndBankHeaderP h3d = bank(kBankTables, k3DBankNumber, kManagerBankEntries, kManagerBankEntries * 64, 'p',
                                    static_cast<char>(kSndBank3DMark));
    const Ptr<Snd3DEntryParams> params(h3d.addr() + 16 + 80 * kManagerBankEntries);
    for (s32 e = 0; e < kManagerBankEntries; ++e) {
      (params + e)->near_distance = 10.0f;
      (params + e)->hold_distance = 50.0f;
      (params + e)->far_distance = 100.0f;
    }
    const Ptr<u16> slot(kSndScratch + 0x7000);
    EXPECT_EQ(Snd3D_LoadBank(g(), h3d, kBankData, slot), 0);
    EXPECT_EQ(*slot, 0);
    EXPECT_EQ(add(bank(kBankTables + 0x4000, kPlainBankNumber, kManagerBankEntries, kManagerBankEntries * 64),
                  kBankData + 0x4000),
              1);
    mgr()->volume_scale = kVolumeScale;
    EXPECT_EQ(Snd_StopAll(g(), mgr(), 1), 1);
    listener({0, 0, 0}, {0, 0, -1});
  }

  void plant_3d_constants() {
    m.plant(k_Snd3DViewW, 1.0f);
    m.plant(k_Snd3DPointW, 1.0f);
    m.fake(Snd3D_Atan, [](Game, f32 x) { return std::atan(x); });
    m.fake(Snd3D_Acos, [](Game, f32 x) { return std::acos(x); });
    m.fake(Snd3D_Cos, [](Game, f32 x) { return std::cos(x); });
    m.plant(k_Snd3DGainFull, 1.0f);
    m.plant(k_Snd3DUpdateFull, 1.0f);
    m.plant(k_Snd3DAngleBehindRight, 3.14159265f);
    m.plant(k_Snd3DAngleBehindLeft, -3.14159265f);
    m.plant(k_Snd3DAngleLeft, -1.57079633f);
    m.plant(k_Snd3DAnglePerPan, 0.025f);
    m.plant(k_Snd3DCosLow, -1.0f);
    m.plant(k_Snd3DMsPerUnit, 1000.0f);
    m.plant(k_Snd3DDopplerKa, 1.0f);
    m.plant(k_Snd3DDopplerKb, 320.0f);
    m.plant(k_Snd3DMaxVolume, 1.0f);
    m.plant(k_Snd3DSilence, 0.0f);
    for (u32 a = k_Snd3DThresholdByNumberPlain.addr; a <= k_Snd3DThresholdBySlotInGroupParams.addr; a += 4)
      m.poke<f32>(a, 0.05f);
    g_SndCfg3D->values[2] = 1.0f;
    g_SndCfg3D->values[3] = 2.0f;
  }

  void plant_manager_constants() {
    m.plant(k_SndListenerSphereRadius, kRadius);
    m.plant(k_SndPlay3DLimit, kPlay3DLimit);
    m.plant(k_SndAtObjectLimit, kAtObjectLimit);
    m.plant(k_SndPlay3DScale, kPlay3DScale);
    m.plant(k_SndPlay3DThirdScale, kPlay3DThirdScale);
    m.plant(k_SndAtObjectScale, kAtObjectScale);
    m.plant(k_SndAtObjectThirdScale, kAtObjectThirdScale);
    m.plant(k_SndMoveScale, kMoveScale);
    m.plant(k_SndMoveThirdScale, kMoveThirdScale);
    m.plant(k_SndUpdate3DScale, kUpdateScale);
    m.plant(k_SndUpdate3DThirdScale, kUpdateThirdScale);
    m.plant(k_SndListenerScale, kListenerScale);
    m.plant(k_SndListenerAxisScale, kListenerAxisScale);
    m.plant(k_SndDelayedVolumeFloor, kDelayedFloor);
    for (u32 i = 0; i < 8; ++i) m.poke<f32>(k_SndPlayByNumberPlainVolume.addr + 4 * i, 1.0f);
  }

  SndManagerP mgr() { return g_SoundManager.ptr(); }
  SndSlotP slot(s32 i) { return mgr()->slot_page + i; }
  SndSlotP page_slot(s32 page, s32 i) { return mgr().at(&SndManager::slots).begin().begin() + 22 * page + i; }
  Snd3DEmitterP emitter(s32 v) { return (*g_Snd3DModule).at(&Snd3DModule::emitters).begin() + v; }

  // Vector k of the test's room, set to (x, y, z, 0).
  Ptr<const Vec4> v(u32 k, f32 x, f32 y, f32 z) {
    const Ptr<Vec4> p(kVecs + 16 * k);
    *p = Vec4{x, y, z, 0.0f};
    return p;
  }
  void listener(Vec4 at, Vec4 forward) {
    Snd_SetListener(g(), mgr(), v(20, at.x, at.y, at.z), v(21, 0, 0, 0), v(22, forward.x, forward.y, forward.z),
                    v(23, 0, 1, 0));
  }
  s32 play_at(u32 id, f32 x, f32 y, f32 z) {
    return Sfx_Trigger(g(), mgr(), id, v(0, x, y, z), v(1, 0, 0, 0).addr(), v(2, 0, 0, 0).addr());
  }
  s32 play(u32 id) { return Sfx_Trigger(g(), mgr(), id, Ptr<const Vec4>{}, 0, 0); }

  FakeCalls<SndStreamCtlP>* stream_tick = nullptr;
};
