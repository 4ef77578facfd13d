#include "frame/random.h"

#include <ctime>

#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"

namespace varnos {

RandomState random_state;

namespace {

// The two multiplicative congruential streams, stepped by Schrage's method so
// that no product leaves 32 bits.
inline void step_stream1(int& s) {
  const int k = s / 53668;
  s = 40014 * (s - k * 53668) - k * 12211;
  if (s < 0) s += 2147483563;
}

inline void step_stream2(int& s) {
  const int k = s / 52774;
  s = 40692 * (s - k * 52774) - k * 3791;
  if (s < 0) s += 2147483399;
}

// Seeds the generator from RANDOMSEED, read by controlkeys(), or from the
// clock, and fills the shuffle table.
void seed_generator() {
  RandomState& rs = random_state;
  rs.random_unseeded = false;
  int seed = rs.keyword_seed;
  if (seed < 1) {
    int year, month, day, hour, minute, second;
    datetime(year, month, day, hour, minute, second);
    seed = 141803398 + 32140800 * (year % 10) + 2678400 * (month - 1) + 86400 * (day - 1) + 3600 * hour +
           60 * minute + second;
  }
  if (output_control.verbose) {
    write_message(" Random Number Generator Initialized with SEED :   " + fmt::I(seed, 12));
  }
  int s1 = seed;
  for (int i = 40; i >= 1; --i) {
    step_stream1(s1);
    if (i <= 32) rs.random_shuffle(i) = s1;
  }
  rs.random_seed = s1;
  rs.random_seed2 = seed;
  rs.random_last = rs.random_shuffle(1);
}

}  // namespace

double random() {
  RandomState& rs = random_state;
  if (rs.random_unseeded) seed_generator();
  step_stream1(rs.random_seed);
  step_stream2(rs.random_seed2);
  const int j = 1 + rs.random_last / 67108862;
  int v = rs.random_shuffle(j) - rs.random_seed2;
  rs.random_shuffle(j) = rs.random_seed;
  if (v < 1) v += 2147483562;
  rs.random_last = v;
  return v * 4.656613057391769e-10;
}

void datetime(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
  hour = local.tm_hour;
  minute = local.tm_min;
  second = local.tm_sec;
  if (second > 59) second = 59;  // a leap second reads as the last second of the minute
}

}  // namespace varnos
