// What the synthetic disc holds for drawing the flight and its weapons: plant_image() adds to a
// SyntheticGame
//
//   archive files (regions):
//     "AC11", "AC11_C0"  the aircraft a new campaign owns first (the hangar hands it to the
//                        mission): its model and 3D sound bank, and its colour 0 texture; the
//                        same model, texture and bank as the mission's aircraft 0, under
//                        aircraft 11's names
//     "MRES0010_B"       the mission's second resource file: the two tracer textures
//   planted words of the image:
//     the tracer pass's constants (both pools), widths and texture names; the animation's time
//     ceilings, rotation key scale and input-driven control constants; the depth sort's limits
//     and sentinel; the screen fade's rectangle and levels; the model start's node scale and
//     visible radius; the lock-on's cones, scores, slew and reticle constants; the units'
//     missile constants; the camera's chase factors and shake; the rounding step and screen
//     projection of the player's utilities; the gun's mount presets, flash and reload; the
//     engine layers' volume and pitch tables, the wind sound and the sound volumes' scales and
//     divisors; the effects' strip and map constants; the unit markers' and track recorder's
//     shapes and the track recorder's encoding; the multiplayer start tables' steps; the flight
//     pass's far-from-camera distance, meter alarm level and least bank-turn speed; the model
//     draw's level tables; projection 1's depth range.
//
// Called by plant_stage() (synthetic_stage.h), so the sortie's disc and the whole road's hold it.
#pragma once
#include "runtime/core/types.h"

class SyntheticGame;

// The aircraft the hangar hands a new campaign's first mission: the first one the campaign owns.
inline constexpr s32 kSyntheticRoadAircraft = 11;
// The tracer textures' colours (ABGR as the GE reads them): light tracers yellow, heavy orange.
inline constexpr u32 kSyntheticLightTracerColour = 0xFF40FFFF;
inline constexpr u32 kSyntheticHeavyTracerColour = 0xFF2080FF;

void plant_image(SyntheticGame& game);
