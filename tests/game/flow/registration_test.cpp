// Every function of the boot, the frame and the sequence stands at its guest address under its
// name; the symbol table finds them and the globals by name; the data kept beside the image
// holds its start values in a fresh machine; the image's class table reaches the sequence.
#include "game/effects/afterburner.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/event_scene.h"
#include "game/flow/front_end.h"
#include "game/flow/movie/movie.h"
#include "game/flow/music/music.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_session.h"
#include "game/replay/replay.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/registration.h"
#include "game/layer/provisional/boot.h"

namespace {

// Checks how a newly made guest machine is wired: which function or datum sits at which address,
// what the start values in guest memory are, and how a word in the class table gives a function a
// further address. The constant tables list the expected entries, and the first test hands them to
// the shared checking helpers. The later tests each make a machine of their own and look up
// symbols, strings and pointers directly. The last one also overwrites a word in guest memory and
// builds the function table again, so the order of its steps matters.
#define ENTRY(fn) FUNCTION_AT(fn)
// An entry gives just the function's name, so the expected address is the one in its declaration.
// Moving a function means changing the declaration; this list changes when a function is added,
// renamed or removed.
constexpr FunctionAt k_functions[] = {
    // boot
    ENTRY(start),
    ENTRY(Crt_Start),
    ENTRY(VLM_Boot_CreateMainThread),
    ENTRY(VLM_MainThread_Loop),
    ENTRY(VLM_Boot_ActivateUmd),
    ENTRY(VLM_Boot_LoadAvModules),
    ENTRY(VLM_Boot_LoadStartModule),
    ENTRY(VLM_RegisterVBlankSubIntr),
    ENTRY(VLM_Boot_StopEntry),
    ENTRY(VLM_ExitCallback),
    ENTRY(VLM_PowerCallback),
    ENTRY(VLM_Shutdown_WakeBootThread),
    ENTRY(VLM_EngineShutdown),
    ENTRY(VLM_EngineInit),
    ENTRY(CDI_OnResourceRegistered),
    ENTRY(Main_StaticInit),
    ENTRY(Main_GlobalCtor),
    ENTRY(Main_GlobalDtor),
    // frame
    ENTRY(VLM_FrameTick),
    ENTRY(VLM_Frame_Update),
    ENTRY(VLM_Frame_Render),
    ENTRY(VLM_VBlankISR_FrameGate_DIV2),
    ENTRY(VLM_GeFinishCB_Timestamp),
    // sequence
    ENTRY(Seq_Handler),
    ENTRY(Seq_StartState),
    ENTRY(Seq_MissionRunState),
    ENTRY(Seq_LeaveMissionState),
    ENTRY(Seq_EndFadeState),
    ENTRY(Seq_EndWaitState),
    ENTRY(Seq_ResetState),
    ENTRY(Seq_IdleState),
    ENTRY(Seq_IdleState10),
    ENTRY(Seq_EnterFrontEndB),
    ENTRY(Seq_IdleState12),
    ENTRY(Seq_EnterFrontEndA),
    ENTRY(Seq_FrontEndState),
    ENTRY(Seq_LeaveFrontEndState),
    ENTRY(Seq_IdleState19),
    ENTRY(Seq_IdleState20),
    ENTRY(Seq_StaticInit),
    ENTRY(Seq_GlobalCtor),
    ENTRY(Seq_GlobalDtor),
    ENTRY(Fader_Construct),
    ENTRY(Fader_Destruct),
    // the constructor entries of files that had none
    ENTRY(Fx_AfterburnerStaticInitEntry),
    ENTRY(Gfx_StaticInitEntry),
};

// Each entry is an address, a name and a size in bytes. The sizes set how far a table reaches: the
// 84 bytes of g_SeqStateTable are 21 function pointers of 4 bytes, for states 0 to 20.
constexpr DataAt k_globals[] = {
    {0x08a82f98, "g_mainThreadId", 4},
    {0x08a82f9c, "g_frameGate_PauseFlag", 4},
    {0x08a82fa0, "g_engineExitFlag", 4},
    {provisional::g_bootThreadId, "g_bootThreadId", 4},
    {provisional::g_engineHeapBlock, "g_engineHeapBlock", 4},
    {0x08a827dc, "g_NetAdhoc", 1568},
    {0x08a83bd4, "g_vblankDivider_CountTo2", 4},
    {0x08a82eac, "g_WorldDrawSkip", 4},
    {provisional::g_prof_updateHcount, "g_prof_updateHcount", 4},
    {provisional::g_prof_renderHcount, "g_prof_renderHcount", 4},
    {provisional::g_prof_geFinishHcount, "g_prof_geFinishHcount", 4},
    {provisional::g_SeqState, "g_SeqState", 4},
    {provisional::g_SeqRequest, "g_SeqRequest", 4},
    {provisional::g_SeqMissionObject, "g_SeqMissionObject", 4},
    {provisional::g_SeqResultCountdown, "g_SeqResultCountdown", 4},
    {provisional::g_SeqFrontEndExitCountdown, "g_SeqFrontEndExitCountdown", 4},
    {provisional::g_SeqFrontEndEntryFlag, "g_SeqFrontEndEntryFlag", 4},
    {provisional::g_SeqStateTable, "g_SeqStateTable", 84},
    {0x08a82eb4, "g_DebugSceneRecord", 24},
    {0x08a82e04, "g_Nav", 60},
    {0x08a89720, "g_TrackRec", 7392},
};

// Neighbouring entries here adjoin, so a wrong address or size would make them overlap or leave a
// gap: g_DrawListCapacity takes 32 bytes from 0x08a3e650 and ends at 0x08a3e670, where
// k_FrameSecondDepth begins.
constexpr DataAt k_image_data[] = {
    {0x08a3e5f8, "k_BootThreadName", 0},
    {0x08a51e88, "k_BootThreadPriority", 4},
    {0x08a51e90, "k_BootThreadStackKb", 4},
    {0x08a3e640, "k_EngineSizeBase", 4},
    {0x08a3e644, "k_FtMaxDeltaClamp", 4},
    {0x08a3e648, "k_EngineSizeScale", 4},
    {0x08a3e64c, "k_EngineReserveScale", 4},
    {0x08a3e650, "g_DrawListCapacity", 32},
    {0x08a3e670, "k_FrameSecondDepth", 4},
    {provisional::k_MainThreadName, "k_MainThreadName", 32},
    {provisional::k_ExitCallbackName, "k_ExitCallbackName", 32},
    {provisional::k_PowerCallbackName, "k_PowerCallbackName", 32},
    {provisional::k_UmdDriveName, "k_UmdDriveName", 16},
    {provisional::k_AvModulePath, "k_AvModulePath", 64},
    {provisional::g_BootStopHandler, "g_BootStopHandler", 4},
    {provisional::k_InputSettings, "k_InputSettings", 4},
};

TEST(FlowRegistration, FunctionsAndDataStandAtTheirAddresses) {
  GameMachine m;
  expect_functions_at(k_functions);
  expect_data_at(k_globals);
  expect_data_at(k_image_data);
  // These addresses are known under more than one name, and the names listed here have to be found
  // as well as the first ones.
  expect_second_names({{0x08a7bf30, "g_View"},
                       {0x08b96580, "g_GfxShortViewRange"},
                       {0x08a80a40, "g_OskDlg"},
                       {0x08a80330, "g_SysDlg"},
                       {0x08a82ee0, "g_GunGlobal"}});
}

// The functions of other parts the flow calls have their declarations (no bodies yet).
TEST(FlowRegistration, NeighboursAreDeclaredAtTheirAddresses) {
  GameMachine m;
  // Only the symbol's name and address are compared and nothing is called, so a function can be
  // listed here before it has a body.
  for (const FunctionAt& f : {ENTRY(Seq_BootLoadState),
                              ENTRY(Seq_SystemSetupState),
                              ENTRY(Seq_LoadMission),
                              ENTRY(Seq_SoundTestState),
                              ENTRY(Seq_DebugSceneSelect),
                              ENTRY(Seq_LoadCommonBanksState),
                              ENTRY(Replay_InitBuffers),
                              ENTRY(Replay_Control),
                              ENTRY(Replay_FrameUpdate),
                              ENTRY(TrackRec_InitBuffers),
                              ENTRY(TrackRec_RecordTick),
                              ENTRY(Net_Leave),
                              ENTRY(Mission_GetResultFlags),
                              ENTRY(Scene_OnPowerEvent),
                              ENTRY(Scene_DrawOverlay),
                              ENTRY(Movie_DrawFrame),
                              ENTRY(Bgm_Stop),
                              ENTRY(Load_ReleaseSoundBanks),
                              ENTRY(Menu_OverlaySetMode),
                              ENTRY(FrontEnd_End),
                              ENTRY(Nav_Init),
                              ENTRY(FrontEnd_Session)}) {
    const VlmSym* s = find_symbol(f.name);
    // The assertion leaves the test at the first unknown name, because the next line reads through
    // the pointer.
    ASSERT_NE(s, nullptr) << f.name;
    EXPECT_EQ(s->address, f.addr) << f.name;
  }
}

// A fresh machine holds the start values of the data kept beside the image.
TEST(FlowRegistration, StartValuesAreInGuestMemory) {
  GameMachine m;
  EXPECT_EQ(m.peek_str(provisional::k_MainThreadName), "MainThread");
  EXPECT_EQ(m.peek_str(provisional::k_UmdDriveName), "disc0:");
  EXPECT_EQ(m.peek_str(provisional::k_AvModulePath), "disc0:/PSP_GAME/USRDIR/MODULE/LIBFONT.PRX");
  // Function pointers in guest memory are plain 32-bit guest addresses, so they are compared with
  // the declared address and not with a host function.
  EXPECT_EQ(*g_BootStopHandler, GAME_FN_TYPE(Main_GlobalDtor)::addr);
  EXPECT_EQ(*g_SeqFrontEndEntryFlag, 1);
  // The table is indexed by the state number. The samples take both ends and some places between,
  // so an entry inserted or dropped in the middle shifts the later ones and fails at 8, 15 or 20.
  EXPECT_EQ(*g_SeqStateTable[0], GAME_FN_TYPE(Seq_StartState)::addr);
  EXPECT_EQ(*g_SeqStateTable[1], GAME_FN_TYPE(Seq_BootLoadState)::addr);
  EXPECT_EQ(*g_SeqStateTable[8], GAME_FN_TYPE(Seq_ResetState)::addr);
  EXPECT_EQ(*g_SeqStateTable[15], GAME_FN_TYPE(Seq_EnterFrontEndA)::addr);
  EXPECT_EQ(*g_SeqStateTable[20], GAME_FN_TYPE(Seq_IdleState20)::addr);
}

// The sequence's handler has no address of its own in the image: the handler word of class 3 in
// the image's class table names where the game reaches it, and the table is built with it
// there. A word naming another function leaves that function where it is.
TEST(FlowRegistration, ClassTableReachesTheSequence) {
  GameMachine m;
  // The guest address of the handler word inside class record 3. Overwriting it imitates an image
  // whose class table names a different place for the handler.
  const u32 word = g_ObjClassTable[3].at(&ObjClassRecord::handler).addr();
  m.poke<u32>(word, 0x0880a7f0);
  // The class table is read while the function table is being built, so the poked word has no
  // effect until this call.
  m.build();
  // The handler now answers at two addresses, the one from the class table and the one it is
  // declared at. The second has to stay valid for code that uses the declared address.
  EXPECT_STREQ(func_name(0x0880a7f0), "Seq_Handler");
  EXPECT_STREQ(func_name(GAME_FN_TYPE(Seq_Handler)::addr), "Seq_Handler");

  // This time the word holds 0x0880481c, where VLM_EngineInit already stands. The function in
  // place wins: the build prints a message and does not put the handler over it.
  m.poke<u32>(word, GAME_FN_TYPE(VLM_EngineInit)::addr);
  // The message is captured on the first build that meets the conflict, since another build with
  // the same word prints nothing. The text is compared whole, including the address of the word
  // itself, 08a5a9ac.
  const std::string err = capture_stderr([&] { m.build(); });
  EXPECT_EQ(err,
            "[kestrin] the image's word at 08a5a9ac gives Seq_Handler the address 0880481c, where VLM_EngineInit "
            "stands; left as it is\n");
  EXPECT_STREQ(func_name(0x0880481c), "VLM_EngineInit");
  // The address from the earlier build is gone, so a build starts afresh from the current words
  // and does not add to the previous table.
  EXPECT_EQ(func_name(0x0880a7f0), nullptr);
  // Reported once.
  EXPECT_EQ(capture_stderr([&] { m.build(); }), "");
}

}  // namespace
