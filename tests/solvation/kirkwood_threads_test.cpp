// The Kirkwood pair walks on threads: the solvated and vacuum direct and
// mutual fields, the Kirkwood energy and its gradient (forces with the
// torques of local frames, both Born-radius derivatives, virial,
// inter-molecular share) run in fixed blocks of rows (here as many as they
// may): two and four threads give the one-thread bits, run after run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../support/many_blocks.h"
#include "energy/energy.h"
#include "frame/run_control.h"
#include "solvation/gk_fields.h"
#include "solvation/gk_molecules.h"
#include "solvation/kirkwood_energy.h"
#include "system/ff_settings.h"
#include "system/molecules.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {
namespace {

// Everything the walks leave, in one list per routine.
struct Results {
  std::vector<std::vector<double>> lists;
};

void append(std::vector<double>& list, const Array2<double>& a) {
  for (long j = a.lower2(); j <= a.upper2(); ++j)
    for (long i = a.lower1(); i <= a.upper1(); ++i) list.push_back(a(i, j));
}

Results walks(int threads) {
  openmp_settings.thread_count = threads;
  const int n = mpole_sites.mpole_count;
  Results r;
  using Field = void (*)(Array2<double>&, Array2<double>&, Array2<double>&, Array2<double>&);
  for (const Field field : {Field{dirfieldgk}, Field{mutfieldgk}, Field{dirfield_vacuum}, Field{mutfield_vacuum}}) {
    Array2<double> f[4];
    for (Array2<double>& a : f) a.assign(3, n, 0.0);
    field(f[0], f[1], f[2], f[3]);
    std::vector<double>& list = r.lists.emplace_back();
    for (const Array2<double>& a : f) append(list, a);
  }
  energy_components = EnergyComponents{};
  egk();
  r.lists.push_back({energy_components.energy_solv});
  energy_components = EnergyComponents{};
  energy_gradient.gradient_solv.assign(3, n, 0.0);
  energy_gradient.virial.fill(0.0);
  born_radii.born_deriv.assign(n, 0.0);
  born_radii.born_deriv_polar.assign(n, 0.0);
  egk1();
  std::vector<double>& list = r.lists.emplace_back();
  list = {energy_components.energy_solv, energy_components.energy_intermolecular};
  append(list, energy_gradient.gradient_solv);
  for (int s = 1; s <= n; ++s) list.push_back(born_radii.born_deriv(s)), list.push_back(born_radii.born_deriv_polar(s));
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) list.push_back(energy_gradient.virial(a, b));
  return r;
}

TEST(KirkwoodThreads, EveryThreadCountGivesTheOneThreadBits) {
  const testing::ManyBlocks blocks;
  testing::place_gk_molecules();
  const Results one = walks(1), two = walks(2), four = walks(4), again = walks(4);
  openmp_settings.thread_count = 1;
  const char* names[] = {"dirfieldgk", "mutfieldgk", "dirfield_vacuum", "mutfield_vacuum", "egk", "egk1"};
  ASSERT_EQ(one.lists.size(), 6u);
  for (std::size_t k = 0; k < one.lists.size(); ++k) {
    SCOPED_TRACE(names[k]);
    double scale = 0.0;
    for (double v : one.lists[k]) scale = std::max(scale, std::abs(v));
    ASSERT_GT(scale, 0.0);
    EXPECT_EQ(two.lists[k], one.lists[k]);
    EXPECT_EQ(four.lists[k], one.lists[k]);
    EXPECT_EQ(again.lists[k], one.lists[k]);
  }
}

}  // namespace
}  // namespace varnos
