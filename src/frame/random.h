// One stream of uniform random numbers for the whole run (combined
// multiplicative congruential generator with a 32-entry shuffle), seeded on
// the first request from the seed of RANDOMSEED, or from the clock without one.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct RandomState {
  int keyword_seed = 0;  // RANDOMSEED as the keyword file gives it (from 1); 0: none
  bool random_unseeded = true;
  Fixed1<int, 32> random_shuffle;
  int random_seed = 0;
  int random_seed2 = 0;
  int random_last = 0;
};
extern RandomState random_state;

// Uniform random number in the open interval (0, 1).
double random();
void datetime(int& year, int& month, int& day, int& hour, int& minute, int& second);

}  // namespace varnos
