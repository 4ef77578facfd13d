/*
 * Checks that torsfolds rewrites a list of torsion terms in place, so that the k-fold term sits in
 * slot k - 1, and that wrap_phase brings a phase into -180 through 180 degrees. The table test
 * fills three parallel arrays, calls torsfolds once and compares all six slots. The second test
 * calls wrap_phase directly.
 */
#include "forcefield/torsion_folds.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnos {
namespace {

struct Triple {
  double amplitude, phase;
  int fold;
};

struct Expect {
  int fold;
  double amplitude, phase;
};

TEST(TorsFolds, FilesTermsByFold) {
  struct Case {
    std::vector<Triple> in;
    std::vector<Expect> out;  // folds not listed are (0, 0)
  };
  const std::vector<Case> cases = {
      {{{1.0, 0, 3}, {0.5, 180, 1}}, {{1, 0.5, 180}, {3, 1.0, 0}}},
      {{{1.0, 540, 1}, {2.0, -540, 2}, {3.0, 190, 3}}, {{1, 1.0, 180}, {2, 2.0, -180}, {3, 3.0, -170}}},
      {{{1.0, 0, 1}, {2.0, 0, 0}, {3.0, 0, 3}}, {{1, 1.0, 0}}},     // fold 0 ends the list
      {{{1.0, 10, 7}, {2.0, 20, 2}}, {{2, 2.0, 20}}},                // fold 7 skipped
      {{{1.0, 10, 2}, {2.0, 20, 2}}, {{2, 2.0, 20}}},                // the later term wins
  };
  for (const Case& c : cases) {
    // Slots past the input keep fold 0, which ends the list.
    int fold[6] = {};
    double amplitude[6] = {}, phase[6] = {};
    for (std::size_t j = 0; j < c.in.size(); ++j) {
      fold[j] = c.in[j].fold;
      amplitude[j] = c.in[j].amplitude;
      phase[j] = c.in[j].phase;
    }
    torsfolds(fold, amplitude, phase);
    for (int k = 1; k <= 6; ++k) {
      // Unlisted folds must read zero: in the first case the 3-fold 1.0 moves from slot 0 to slot
      // 2.
      double a = 0.0, p = 0.0;
      for (const Expect& e : c.out)
        if (e.fold == k) a = e.amplitude, p = e.phase;
      EXPECT_EQ(amplitude[k - 1], a) << "fold " << k;
      EXPECT_EQ(phase[k - 1], p) << "fold " << k;
    }
  }
}

TEST(TorsFolds, WrappedPhaseStaysInRange) {
  for (double p : {1.0e300, -1.0e300, 1.0e7 + 0.5, 359.0, -181.0}) {
    const double w = wrap_phase(p);
    EXPECT_GE(w, -180.0) << p;
    EXPECT_LE(w, 180.0) << p;
  }
  // Far outside one turn the wrap still ends, and whole turns drop out exactly.
  EXPECT_EQ(wrap_phase(-3.6e9 - 90.0), -90.0);
  // -181 + 360 = 179, while both ends of the range keep their sign.
  EXPECT_EQ(wrap_phase(-181.0), 179.0);
  EXPECT_EQ(wrap_phase(180.0), 180.0);
  EXPECT_EQ(wrap_phase(-180.0), -180.0);
}

}  // namespace
}  // namespace varnos
