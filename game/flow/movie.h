// The movie player as the sequence and the front end call it.
#pragma once
#include "game/flow/movie/movie.h"
