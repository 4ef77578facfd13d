#include "frame/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/format.h"
#include "frame/run_control.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

// The same generator written with exact 64-bit products instead of Schrage's
// decomposition: two multiplicative congruential streams and a 32-entry
// shuffle table of stream-1 values, warmed up by 8 extra steps.
class ReferenceGenerator {
 public:
  explicit ReferenceGenerator(std::int64_t seed) : s2_(seed) {
    s1_ = seed;
    for (int i = 40; i >= 1; --i) {
      s1_ = s1_ * 40014 % 2147483563;
      if (i <= 32) table_[i - 1] = s1_;
    }
    last_ = table_[0];
  }
  double next() {
    s1_ = s1_ * 40014 % 2147483563;
    s2_ = s2_ * 40692 % 2147483399;
    const std::int64_t j = last_ / 67108862;
    std::int64_t v = table_[j] - s2_;
    table_[j] = s1_;
    if (v < 1) v += 2147483562;
    last_ = v;
    return static_cast<double>(v) / 2147483563.0;
  }

 private:
  std::int64_t s1_, s2_, last_ = 0;
  std::int64_t table_[32] = {};
};

void store_keywords(const std::vector<std::string>& lines) {
  key_file.key_line_count = static_cast<int>(lines.size());
  key_file.key_lines.resize(key_file.key_line_count);
  for (int i = 1; i <= key_file.key_line_count; ++i) {
    std::string line = lines[static_cast<std::size_t>(i - 1)];
    line.resize(120, ' ');
    key_file.key_lines(i) = line;
  }
}

// The keyword file as the run reads it: controlkeys() takes the seed.
void use_keywords(const std::vector<std::string>& lines) {
  store_keywords(lines);
  controlkeys();
}

std::vector<double> draws(int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(random());
  return values;
}

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_run_state(); }
  void TearDown() override { reset_run_state(); }
};

TEST_F(RandomTest, StreamMatchesExactCongruentialArithmetic) {
  for (int seed : {1, 12345, 141803398, 2147483562}) {
    reset_run_state();
    use_keywords({"RANDOMSEED " + std::to_string(seed)});
    ReferenceGenerator reference(seed);
    for (int i = 0; i < 20000; ++i) {
      const double value = random();
      ASSERT_NEAR(value, reference.next(), 1e-15) << "seed " << seed << " draw " << i;
      ASSERT_GT(value, 0.0);
      ASSERT_LT(value, 1.0);
    }
  }
}

// The seed is read once, with the other control keywords: the generator takes
// the last RANDOMSEED line's seed as it was read, and reads no line itself.
TEST_F(RandomTest, GeneratorTakesTheSeedThatControlKeysRead) {
  use_keywords({"RANDOMSEED 7", "RANDOMSEED 12345"});
  EXPECT_EQ(random_state.keyword_seed, 12345);
  store_keywords({"RANDOMSEED 99", "RANDOMSEED abc"});
  ReferenceGenerator reference(12345);
  for (int i = 0; i < 50; ++i) ASSERT_NEAR(random(), reference.next(), 1e-15) << "draw " << i;
}

TEST_F(RandomTest, SeedFromTheCalendarClock) {
  // The clock seed counts seconds within a ten-year cycle; retry when the
  // second changes between reading the clock and seeding.
  for (int attempt = 0; attempt < 5; ++attempt) {
    reset_run_state();
    int year, month, day, hour, minute, second;
    datetime(year, month, day, hour, minute, second);
    const double first = random();
    int year2, month2, day2, hour2, minute2, second2;
    datetime(year2, month2, day2, hour2, minute2, second2);
    if (second != second2 || minute != minute2) continue;
    const std::int64_t seed = 141803398 + 32140800LL * (year % 10) + 2678400LL * (month - 1) +
                              86400LL * (day - 1) + 3600LL * hour + 60LL * minute + second;
    ReferenceGenerator reference(seed);
    EXPECT_NEAR(first, reference.next(), 1e-15);
    EXPECT_GE(year, 1000);
    EXPECT_LE(year, 9999);
    return;
  }
  FAIL() << "the clock kept moving";
}

TEST_F(RandomTest, VerboseSeedLineOnceAtTheFirstDraw) {
  use_keywords({"RANDOMSEED 42"});
  output_control.verbose = true;
  testing::ConsoleCapture console;
  draws(3);
  EXPECT_EQ(console.text(), "\n Random Number Generator Initialized with SEED :   " + fmt::I(42, 12) + "\n");
  EXPECT_EQ(console.text(), "\n Random Number Generator Initialized with SEED :             42\n");
}

}  // namespace
}  // namespace varnos
