// The presentation's test machine: the effects' drawing machine (list slots, the software GE's
// screen, faked sub-list calls, materials and binds), a planted backdrop mesh resource found by
// name, the presentation camera and the words a drawer writes.
#pragma once
#include <string>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/hangar/presentation/presentation.h"
#include "tests/game/effects/fx_fixture.h"

inline constexpr u32 kMesh = 0x09600000;      // the mesh resource
inline constexpr u32 kBackdrop = 0x09400000;  // the backdrop object
inline constexpr u32 kHangarCamera = 0x09400400;
inline constexpr u32 kVramArea = 0x04110000;  // the graphics state's video-memory work area
inline constexpr u32 kTexIdBase = 0x30000;    // registry values: the high bits are not the id

// A vertex as planted: position, texture coordinates and colour.
struct PlantVertex {
  f32 x, y, z;
  u16 u, v;
  u32 colour;
};

// A mesh resource: the placed mesh's node at list entry 0 (index 1), the surround's at entry 1
// (index -1: the node table is addressed with signed indices), each mesh its triangles then its
// quads, the lamp points of the surround node.
struct MeshPlan {
  std::vector<PlantVertex> surround;  // 3 × surround_triangles, then 4 a quad
  u16 surround_triangles = 0, surround_quads = 0;
  std::vector<PlantVertex> placed;
  u16 placed_triangles = 0, placed_quads = 0;
  Vec4 surround_node{}, placed_node{};
  std::vector<Vec4> lamps;
  s32 vertex_count = -1;  // -1: all the planted vertices
};

inline constexpr u32 kMeshNodeList = 0x40, kMeshNodeTable = 0x80, kMeshHeaders = 0x100, kMeshLamps = 0x110,
                     kMeshPoints = 0x120, kMeshVertices = 0x200;

class HangarTest : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    g_Gfx->currentView = g_ViewState.addr;
    g_Gfx->vramWorkArea = kVramArea;
    Mtx_Identity(g(), g_ViewState.ptr().at(&ViewState::cameraFacing));
    m.plant(k_MtxScaleW, 1.0f);
    *g_HangarCamObject = ObjectP(kHangarCamera);
    camera()->pos = Vec4{};
    fake_draw_calls();
    m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> n) { return resource(m.peek_str(n.addr())); });
    m.fake(Res_GetByName, [this](Game, Ptr<const char> n) { return resource(m.peek_str(n.addr())); });
    m.fake(Res_GetById, [](Game, s32 id) { return kTexIdBase + static_cast<u32>(id); });
  }

  ObjectP backdrop() const { return ObjectP(kBackdrop); }
  ObjectP camera() const { return ObjectP(kHangarCamera); }
  HangarBackdropWorkP work() const { return backdrop_work(backdrop()); }

  // The registry value of a resource by name: the mesh when planted, textures by their name's
  // last character, 0 for others.
  u32 resource(const std::string& name) const {
    if (name == "hangar_set") return mesh_planted ? kMesh : 0;
    if (name == "hangar_lamp") return kTexIdBase + 8;
    if (name == "hangar_frame") return kTexIdBase + 9;
    if (name.rfind("hangar_set_", 0) == 0) {
      static const std::string sets[6] = {"a0", "a1", "b0", "b1", "c0", "c1"};
      for (u32 i = 0; i < 6; ++i)
        if (name.substr(11) == sets[i]) return kTexIdBase + 2 + i;
    }
    return 0;
  }

  void plant_vertex(u32 at, const PlantVertex& p) {
    m.poke<u16>(at, p.u);
    m.poke<u16>(at + 2, p.v);
    m.poke<u32>(at + 4, p.colour);
    m.poke<f32>(at + 8, p.x);
    m.poke<f32>(at + 12, p.y);
    m.poke<f32>(at + 16, p.z);
  }
  void plant_mesh(const MeshPlan& plan) {
    mesh_planted = true;
    for (u32 a = 0; a < kMeshVertices; a += 4) m.poke<u32>(kMesh + a, 0);
    const u32 vertices = static_cast<u32>(plan.surround.size() + plan.placed.size());
    m.poke<u16>(kMesh + 14, static_cast<u16>(plan.vertex_count < 0 ? vertices : plan.vertex_count));
    m.poke<u16>(kMesh + 18, static_cast<u16>(kMeshNodeTable));
    m.poke<u32>(kMesh + 24, kMeshPoints);
    m.poke<u32>(kMesh + 28, kMeshVertices);
    m.poke<u32>(kMesh + 52, kMeshNodeList);
    m.poke<s16>(kMesh + kMeshNodeList, 1);       // the placed mesh's node
    m.poke<s16>(kMesh + kMeshNodeList + 2, -1);  // the surround's
    const auto node = [&](u32 at, const Vec4& p, u32 header) {
      m.poke<f32>(at, p.x);
      m.poke<f32>(at + 4, p.y);
      m.poke<f32>(at + 8, p.z);
      m.poke<u32>(at + 12, header);
      m.poke<u32>(at + 28, kMeshLamps);
    };
    node(kMesh + kMeshNodeTable - 32, plan.surround_node, kMeshHeaders);
    node(kMesh + kMeshNodeTable + 32, plan.placed_node, kMeshHeaders + 8);
    const u32 surround_bytes = static_cast<u32>(plan.surround.size()) * 20;
    const auto header = [&](u32 at, u32 first, u16 t, u16 q) {
      m.poke<u32>(at, first);
      m.poke<u16>(at + 4, t);
      m.poke<u16>(at + 6, q);
    };
    header(kMesh + kMeshHeaders, 0, plan.surround_triangles, plan.surround_quads);
    header(kMesh + kMeshHeaders + 8, surround_bytes, plan.placed_triangles, plan.placed_quads);
    // The lamp block starts at the second point record.
    m.poke<u32>(kMesh + kMeshLamps, 20);
    m.poke<u8>(kMesh + kMeshLamps + 4, static_cast<u8>(plan.lamps.size()));
    for (size_t i = 0; i < plan.lamps.size(); ++i) {
      const u32 at = kMesh + kMeshPoints + 20 * static_cast<u32>(i + 1);
      m.poke<f32>(at, plan.lamps[i].x);
      m.poke<f32>(at + 4, plan.lamps[i].y);
      m.poke<f32>(at + 8, plan.lamps[i].z);
    }
    u32 at = kMesh + kMeshVertices;
    for (const PlantVertex& v : plan.surround) plant_vertex(at, v), at += 20;
    for (const PlantVertex& v : plan.placed) plant_vertex(at, v), at += 20;
  }

  void send(u8 msg, s32 view_state = 1) {
    *g_HangarCamPath = view_state;
    HangarView_Handler(g(), backdrop(), msg, 0);
  }
  void create(s32 view_state = 1) {
    guest_fill(backdrop(), 0, sizeof(GameObject));
    send(MSG_CREATE, view_state);
  }

  // The words of the current list from `from` to its write pointer.
  std::vector<u32> words_from(u32 from) const {
    std::vector<u32> out;
    for (u32 a = from; a < ge_current_list()->writePtr; a += 4) out.push_back(m.peek<u32>(a));
    return out;
  }
  static size_t count(const std::vector<u32>& words, u32 word) {
    size_t n = 0;
    for (u32 w : words) n += w == word;
    return n;
  }
  static size_t count_cmd(const std::vector<u32>& words, u32 cmd) {
    size_t n = 0;
    for (u32 w : words) n += (w >> 24) == cmd;
    return n;
  }
  // The vertex addresses of the BASE and VADDR pairs in the words.
  static std::vector<u32> vertex_addresses(const std::vector<u32>& words) {
    std::vector<u32> out;
    for (size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] >> 24 == 0x10 && words[i + 1] >> 24 == 0x01)
        out.push_back((words[i] & 0x000F0000) << 8 | (words[i + 1] & 0x00FFFFFF));
    return out;
  }

  bool mesh_planted = false;
};
