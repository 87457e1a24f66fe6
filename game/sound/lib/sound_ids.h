// Numbers the sound calls pass side by side, each a type of its own so that a call with two of
// them swapped does not compile: a bank (its number or its slot), an entry of a bank, and a
// sound's pan and pitch offsets. Each travels as the integer it wraps.
#pragma once
#include "game/layer/game.h"

template <typename T>
using SndBank = Tagged<T, struct SndBankTag>;
template <typename T>
using SndEntry = Tagged<T, struct SndEntryTag>;
template <typename T>
using SndPan = Tagged<T, struct SndPanTag>;
template <typename T>
using SndPitch = Tagged<T, struct SndPitchTag>;
