// The player file's utilities and the accessors the whole game calls.
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/weapons/weapons.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player_mem;

// The quaternion builders read their factor of one half from memory, so the constants have to be
// planted before any of them runs.
class PlayerUtils : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    for (const auto& k : {k_QuatAxisHalfAngle, k_QuatXHalfAngle, k_QuatYHalfAngle, k_QuatZHalfAngle}) m.plant(k, 0.5f);
  }
  // Consecutive quaternions of 16 bytes from kVectors, which lets a test pass the same slot as
  // input and output.
  QuatP q(s32 i) const { return QuatP(kVectors + 16 * static_cast<u32>(i)); }
};

// The scalar part comes last, in w. The tolerance allows for the rounding of sine and cosine.
void expect_quat(const Vec4& v, f32 x, f32 y, f32 z, f32 w) {
  EXPECT_NEAR(v.x, x, 1e-6f);
  EXPECT_NEAR(v.y, y, 1e-6f);
  EXPECT_NEAR(v.z, z, 1e-6f);
  EXPECT_NEAR(v.w, w, 1e-6f);
}

TEST_F(PlayerUtils, QuaternionBuilders) {
  const f32 a = std::numbers::pi_v<f32> / 2;  // a quarter turn: sin and cos of an eighth
  const f32 s = std::sin(a / 2), c = std::cos(a / 2);

  *q(0) = Vec4{0.0f, 3.0f, 0.0f, 0.0f};  // normalised to the y axis
  // Two destinations receive the same quaternion and the first is returned. The axis of length 3
  // must be normalised, or the vector part would be three times too long.
  EXPECT_EQ(Quat_FromAxisAngle(g(), q(1), q(2), q(0), a), q(1));
  expect_quat(*q(1), 0.0f, s, 0.0f, c);
  expect_quat(*q(2), 0.0f, s, 0.0f, c);

  // A zero axis gives no vector part.
  *q(0) = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  // The second destination may be null, and the scalar part is still the cosine of the half angle.
  Quat_FromAxisAngle(g(), q(1), QuatP(0), q(0), a);
  expect_quat(*q(1), 0.0f, 0.0f, 0.0f, c);

  Quat_FromAngleX(g(), q(1), QuatP(0), a);
  expect_quat(*q(1), s, 0.0f, 0.0f, c);
  // Here the second destination is the one checked, so it is filled by this builder as well.
  Quat_FromAngleY(g(), q(1), q(3), a);
  expect_quat(*q(3), 0.0f, s, 0.0f, c);
  Quat_FromAngleZ(g(), q(1), QuatP(0), a);
  expect_quat(*q(1), 0.0f, 0.0f, s, c);
}

TEST_F(PlayerUtils, QuatMulOutIsTheHamiltonProduct) {
  *q(0) = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(Quat_MulOut(g(), q(1), q(2), q(0), q(0)), q(1));
  expect_quat(*q(1), 0.0f, 0.0f, 0.0f, 1.0f);
  expect_quat(*q(2), 0.0f, 0.0f, 0.0f, 1.0f);

  // i * j = k, j * i = -k; the destination may be an input.
  *q(0) = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  *q(1) = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  Quat_MulOut(g(), q(2), QuatP(0), q(0), q(1));
  expect_quat(*q(2), 0.0f, 0.0f, 1.0f, 0.0f);
  // Both destinations are also the left operand. The product has to be complete before it is
  // stored, or later components would be computed from overwritten ones.
  Quat_MulOut(g(), q(1), q(1), q(1), q(0));
  expect_quat(*q(1), 0.0f, 0.0f, -1.0f, 0.0f);

  *q(0) = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
  *q(1) = Vec4{5.0f, 6.0f, 7.0f, 8.0f};
  Quat_MulOut(g(), q(2), QuatP(0), q(0), q(1));
  // The scalar part is 4·8 - 1·5 - 2·6 - 3·7 = -6, and x is 4·5 + 1·8 + 2·7 - 3·6 = 24. Swapped
  // operands would change the sign of the cross part and give x = 32.
  expect_quat(*q(2), 24.0f, 48.0f, 48.0f, -6.0f);
}

TEST_F(PlayerUtils, RotXScalarBuildsTheRotation) {
  m.plant(k_RotXCorner, 1.0f);
  MtxP mx(kVectors);
  Mtx_RotXScalar(g(), mx, 0.5f);
  EXPECT_EQ(mx->m[0][0], 1.0f);
  EXPECT_EQ(mx->m[3][3], 1.0f);
  EXPECT_EQ(mx->m[1][1], std::cos(0.5f));
  // The rows are the turned axes: y goes to (0, cos, sin), so the positive sine stands in row 1
  // and the negative one in row 2.
  EXPECT_EQ(mx->m[1][2], std::sin(0.5f));
  EXPECT_EQ(mx->m[2][1], -std::sin(0.5f));
  EXPECT_EQ(mx->m[2][2], std::cos(0.5f));
  EXPECT_EQ(mx->m[0][1], 0.0f);
}

TEST_F(PlayerUtils, RoundToStep) {
  m.plant(k_RoundStepScale, 10.0f);
  m.plant(k_RoundStepBias, 0.5f);
  m.plant(k_RoundStepUnit, 0.1f);
  // The bias takes the sign of the input and the conversion truncates: 1.26 gives 12.6 + 0.5 =
  // 13.1, so 13 steps, and -1.26 gives -13.1, so -13. Adding +0.5 to the negative value would end
  // at -12.
  const struct {
    f32 x, expected;
  } cases[] = {{1.26f, 1.3f}, {1.24f, 1.2f}, {-1.26f, -1.3f}, {-1.24f, -1.2f}, {0.04f, 0.0f}, {-0.04f, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Math_RoundToStep(g(), c.x), c.expected) << c.x;
  // A negative zero keeps its sign and a NaN comes back as a NaN, so neither is lost in the
  // integer conversion.
  EXPECT_TRUE(std::signbit(Math_RoundToStep(g(), -0.0f)));
  EXPECT_TRUE(std::isnan(Math_RoundToStep(g(), std::nanf(""))));
  // Past the integer range the PSP's conversion saturates.
  m.plant(k_RoundStepUnit, 1.0f);
  // With a unit of 1 the saturated integer shows directly, as its nearest float.
  EXPECT_EQ(Math_RoundToStep(g(), 1e30f), 2147483647.0f);
}

TEST_F(PlayerUtils, ProjectToScreen) {
  m.plant(k_ProjectW, 1.0f);
  m.plant(k_ProjectScaleX, 240.0f);
  m.plant(k_ProjectScaleY, -136.0f);
  m.plant(k_ProjectOffsetY, 136.0f);
  MtxP mx(kVectors + 64);
  Mtx_Identity(g(), mx);
  // With m[3][3] still 1 from the identity, a point at z = -4 gets w = 4 + 1 = 5. The 9 in the w
  // of the input plays no part, as the planted 1 takes its place.
  mx->m[2][3] = -1.0f;  // w = -z
  Vec4P v(kVectors);
  *v = Vec4{2.0f, 1.0f, -4.0f, 9.0f};
  Vec4_ProjectToScreen(g(), v, mx);
  // 2 · 240 / 5 + 240 = 336. For y the scale is negative, so up in space is up on a screen whose
  // rows count downward: 136 - 27.2 = 108.8.
  EXPECT_FLOAT_EQ(v->x, 2.0f * 240.0f / 5.0f + 240.0f);  // w = 1 + 4
  EXPECT_FLOAT_EQ(v->y, 1.0f * -136.0f / 5.0f + 136.0f);
}

TEST_F(PlayerUtils, CountAccessors) {
  EXPECT_EQ(Player_GetAimVector(g()).addr(), 0x08a8be60u);
  // The count is active when it is above zero; a negative value counts as stopped, just like 0.
  for (const s16 n : {s16{-3}, s16{0}}) {
    b->respawn_countdown = n;
    EXPECT_EQ(Player_IsCountActive(g()), 0) << n;
  }
  b->respawn_countdown = 160;
  EXPECT_EQ(Player_IsCountActive(g()), 1);

  *g_PlayerCountArmed = 0;
  // Arming with 0 sets the armed mark but leaves the running count alone, while a nonzero argument
  // also sets the count to 1.
  Player_ArmCount(g(), 0);
  EXPECT_EQ(b->respawn_countdown, 160);
  EXPECT_EQ(*g_PlayerCountArmed, 1u);
  Player_ArmCount(g(), 1);
  EXPECT_EQ(b->respawn_countdown, 1);
}

TEST_F(PlayerUtils, StaticInitialisationConstructsAndWritesNothing) {
  auto& vectors = m.fake(Vec4_Construct);
  auto& matrices = m.fake(Mtx_Construct);
  // Construction needs both arguments to match, 1 and 0xFFFF. These two calls get one of them
  // wrong each and must do nothing.
  Player_StaticInit(g(), 0, 0xFFFF);
  Player_StaticInit(g(), 1, 0);
  EXPECT_EQ(vectors.count() + matrices.count(), 0u);

  Player_GlobalCtor(g());
  ASSERT_EQ(vectors.count(), 14u);
  // Fourteen vectors of 16 bytes, back to back in the aircraft record; the loop also fixes the
  // order in which they are constructed.
  const u32 offsets[14] = {304, 320, 336, 352, 368, 384, 400, 416, 432, 448, 464, 480, 496, 512};
  for (s32 i = 0; i < 14; ++i) EXPECT_EQ(std::get<0>(vectors[i]).addr(), b.addr() + offsets[i]) << i;
  ASSERT_EQ(matrices.count(), 1u);
  EXPECT_EQ(std::get<0>(matrices[0]), g_PlayerMatrix.ptr());

  m.fake(Mtx_Construct);
  *g_FlyByLastPosition = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
  // The camera has the same guard, so the position planted above survives this call and is cleared
  // by the entry that follows.
  Camera_StaticInit(g(), 1, 0);
  EXPECT_EQ(g_FlyByLastPosition->x, 1.0f);
  Camera_StaticInitEntry(g());
  EXPECT_EQ(g_FlyByLastPosition->w, 0.0f);

  auto& gun = m.fake(Gun_StaticInit);
  Gun_StaticInitEntry(g());
  EXPECT_EQ(gun[0], std::make_tuple(1, 0xFFFF));
}

TEST_F(PlayerUtils, VectorAccessors) {
  Vec4P v(kVectors), w2(kVectors + 16);
  *v = Vec4{5.0f, 6.0f, 7.0f, 8.0f};
  *w2 = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
  EXPECT_EQ(Vec4_SubInPlace(g(), v, w2), v);
  EXPECT_EQ(v->x, 4.0f);
  // The fourth component takes part in the subtraction: 8 - 4 = 4.
  EXPECT_EQ(v->w, 4.0f);

  *w2 = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(Vec4_Negate(g(), v, w2), v);
  // Negating zero must give negative zero in each component; computing 0 - x would give positive
  // zero.
  for (const f32 c : {v->x, v->y, v->z, v->w}) EXPECT_EQ(std::bit_cast<u32>(c), 0x80000000u);
  const u32 nan = 0x7fc01234;
  w2->y = std::bit_cast<f32>(nan);
  Vec4_Negate(g(), v, w2);
  // The sign bit is flipped and the payload of the NaN stays, so 0x7fc01234 becomes 0xffc01234.
  EXPECT_EQ(std::bit_cast<u32>(v->y), nan | 0x80000000u);
}

TEST_F(PlayerUtils, ObjectConfigurationAndInputAccessors) {
  // The arguments are wider than the fields: the subtype keeps the low 16 bits, the model kind and
  // the view mode the low 8.
  Obj_SetSubtype(g(), player, 0x12345);
  EXPECT_EQ(player->subtype, 0x2345);
  Obj_SetModelKind(g(), player, 0x102);
  EXPECT_EQ(player->model_kind, 2);
  Config_SetByte322(g(), g_Config.ptr(), 0x104);
  EXPECT_EQ(cfg().view_mode, 4);
  cfg().byte325 = 0xF0;
  // The byte is read back as signed, so 0xF0 is -16; the analog mask below turns 0xFF into -1 in
  // the same way.
  EXPECT_EQ(Config_GetByte325(g(), g_Config.ptr()), -16);
  cfg().play_clock = 123456789;
  EXPECT_EQ(Config_GetTimeMicros(g(), g_Config.ptr()), 123456789u);

  g_Input->enableByte = 0xFF;
  EXPECT_EQ(Input_GetAnalogMask(g(), g_Input.ptr()), -1);
  g_Input->enableByte = 0;
  EXPECT_EQ(Input_GetAnalogMask(g(), g_Input.ptr()), 0);
}

TEST_F(PlayerUtils, PlayerAccessorsIndexBySignedBytes) {
  EXPECT_EQ(Player_SlotRecord(g(), 1).addr(), 0x08a8bdf8u);
  // The low byte 0xFF is -1. Records are 12 bytes apart, so this address lies 24 bytes below that
  // of record 1.
  EXPECT_EQ(Player_SlotRecord(g(), 0x1FF).addr(), 0x08a8bde0u);  // -1
  // The gun rows of a table of five rows that the registry holds: the gun type is a signed
  // byte, and one that names none of the rows reads row 0.
  *g_PlayerGunRows = 0x09500004;
  // The registry knows the block by its start, 4 bytes before the first row; a lookup with another
  // address finds nothing.
  m.fake(CDI_FindIndexByData,
         [](Game, CdiRegistryP, u32 data) { return data == 0x09500000 ? CdiEntryP(0x09510000) : CdiEntryP(); });
  m.poke<u32>(0x09510000 + 16, 0x09500000);
  // The size bounds the row number: (44 - 4) / 8 = 5 rows, so type 4 is the last one accepted and
  // 5 falls back to row 0.
  m.poke<u32>(0x09510000 + 20, 4 + 8 * 5);
  for (const auto& [type, row] : {std::pair{3, 3u}, {4, 4u}, {5, 0u}, {0x80, 0u}, {0x1FF, 0u}, {0x104, 4u}})
    EXPECT_EQ(Player_GunPrmRow(g(), type), 0x09500004u + 8u * row) << type;
  EXPECT_EQ(Player_GetMatrix(g()).addr(), 0x08a8be10u);
}

TEST_F(PlayerUtils, SmallHelpersOfTheHandlersFile) {
  player->frame_flags = 0xFF;
  // The bits named by the mask are removed, and the new value is both stored and returned.
  EXPECT_EQ(Obj_ClearMaskBits(g(), player, 0x0F), 0xF0u);
  EXPECT_EQ(player->frame_flags, 0xF0u);

  m.plant(k_PlayerHitFlashTime, 12.0f);
  b->state_flags = 1;
  Aircraft_MarkHit(g(), b);
  // The mark is added to the flags already set, so bit 1 stays.
  EXPECT_EQ(b->state_flags, 0x41u);
  EXPECT_EQ(b->hit_flash, 12.0f);

  // The handler called below takes the duration of its notice from this address.
  m.poke<f32>(0x08a44fb4, 90.0f);
  family_call<HitNoticeOp::ShowHitNotice>(g(), 0x088c88ac, b);
  EXPECT_EQ(b->state_flags, 0x100041u);
  EXPECT_EQ(b->hit_notice_time, 90.0f);
}

}  // namespace
