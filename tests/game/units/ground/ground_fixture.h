// Ground units on the unit fixture: ground() adds a placement of the given type whose object's
// work area holds the row slot, bound to the unit's parameter row as the binding binds it.
#pragma once
#include "game/units/ground/ground_unit.h"
#include "game/units/unit_weapons.h"
#include "tests/game/units/unit_life_fixture.h"

// A ground unit of the mission with its row slot.
struct GroundUnit {
  s32 slot;
  UnitP obj;
  RecordP rec;
  GroundWorkP work;
  Ptr<u32> row_slot;
  template <typename Row>
  Ptr<Row> row() const {
    return Ptr<Row>(*row_slot);
  }
};

class GroundTest : public UnitLifeTest {
 protected:
  GroundUnit ground(UnitSpec desc) { return ground_at(*g_EntityCount, desc); }
  GroundUnit ground_at(s32 slot, UnitSpec desc) {
    const Unit u = add_unit_at(slot, desc);
    GroundUnit gu{u.slot, u.obj, u.rec, ground_work(u.obj), {}};
    gu.row_slot = row_slot_of(gu.work);
    *gu.row_slot = u.rec->param_row.addr();
    u.rec->owner_slot = gu.row_slot.addr();
    gu.work->record = u.rec;
    gu.work->pose = u.rec->pose;
    return gu;
  }
  // The unit's instance record in the mission's tables (the record may not be bound yet).
  Ptr<GroundInstance> instance_of(const GroundUnit& u) const {
    const u8 type = (g_MissionObjTables->placements + u.slot)->type;
    return (g_MissionObjTables->instances[type - 1] + u.slot).as<GroundInstance>();
  }
};
