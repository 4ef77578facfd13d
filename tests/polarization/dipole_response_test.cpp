// The response of the mutual induced dipoles to a displacement: the matrix it
// factors is the solver's, the change of the fields it sums from the moved
// sites is that of the whole fields, and the dipoles it gives a displaced
// structure are the ones the solver finds there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"
#include "polarization/dipole_response.h"
#include "polarization/induce.h"
#include "polarization/water_box_support.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"

namespace varnos {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> keys;
};

// Particle-mesh Ewald (with and without the multipole list, tin-foil and
// vacuum boundaries), a cut-off beyond half the cell (replica cells), a
// cut-off with the multipole list and a cluster without cut-off.
std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"ewald", testing::ewald_box_keys("1e-12")});
  c.push_back({"ewald, list", testing::ewald_box_keys("1e-12")});
  c.back().keys.push_back("mpole-list");
  c.back().keys.push_back("list-buffer 0.1");
  c.push_back({"ewald, vacuum", testing::ewald_box_keys("1e-12")});
  c.back().keys.push_back("ewald-boundary vacuum");
  c.push_back({"replicas", {"openmp-threads 1", "polar-eps 1e-12", "polarizeterm", "polarization mutual",
                            "a-axis 9.3", "mpole-cutoff 6.0"}});
  c.push_back({"cut-off, list", {"openmp-threads 1", "polar-eps 1e-12", "polarizeterm", "polarization mutual",
                                 "a-axis 9.3", "mpole-cutoff 4.0", "mpole-list", "list-buffer 0.1"}});
  c.push_back({"cluster", {"openmp-threads 1", "polar-eps 1e-12", "polarizeterm", "polarization mutual"}});
  return c;
}

class DipoleResponseTest : public ::testing::Test {
 protected:
  // The box of `waters` waters under the case's keywords, its gradient
  // evaluated (dipoles solved, lists built) and the response prepared.
  void set_up(const Case& c, int waters = 4) {
    testing::set_up_water_box(waters, c.keys);
    ASSERT_TRUE(DipoleResponse::applies());
    double e = 0.0;
    Array2<double> g;
    gradient(e, g);
    const int m = 3 * mpole_sites.mpole_count;
    solved_.assign(induced_dipoles.induced_d.data(), induced_dipoles.induced_d.data() + m);
    solved_.insert(solved_.end(), induced_dipoles.induced_p.data(), induced_dipoles.induced_p.data() + m);
    ASSERT_TRUE(response_.prepare());
  }
  void TearDown() override { testing::clear_water_box(); }

  // E_direct + E_mutual of both sets at the current structure for the
  // solved dipoles, every site oriented.
  std::vector<double> whole_fields() {
    mpolechiral();
    mpolerotate();
    response_.set_dipoles({}, 0.0);
    const int n = mpole_sites.mpole_count, m = 3 * n;
    Array2<double> dd(3, n), dp(3, n), md(3, n), mp(3, n);
    induced_direct_field(dd, dp);
    induced_mutual_field(md, mp);
    std::vector<double> f(2 * static_cast<std::size_t>(m));
    for (int q = 0; q < m; ++q) {
      f[q] = dd.data()[q] + md.data()[q];
      f[m + q] = dp.data()[q] + mp.data()[q];
    }
    return f;
  }

  testing::TempDir dir_;
  testing::ConsoleCapture console_;
  DipoleResponse response_;
  std::vector<double> solved_;  // both sets, as DipoleResponse lays them out
};

double largest(const std::vector<double>& v) {
  double big = 0.0;
  for (double x : v) big = std::max(big, std::fabs(x));
  return big;
}

TEST_F(DipoleResponseTest, SolvesTheSolversEquations) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    set_up(c);
    const int n = mpole_sites.mpole_count, m = 3 * n;
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> b(2 * static_cast<std::size_t>(m));
    for (double& v : b) v = uniform(gen);
    std::vector<double> x = b;
    response_.solve(x);
    // A x = x / a - E_mutual(x), the solver's fields.
    std::copy(x.begin(), x.begin() + m, induced_dipoles.induced_d.data());
    std::copy(x.begin() + m, x.end(), induced_dipoles.induced_p.data());
    Array2<double> fd(3, n), fp(3, n);
    induced_mutual_field(fd, fp);
    double worst = 0.0;
    for (int q = 0; q < m; ++q) {
      const double inverse = 1.0 / std::max(polar_sites.polar_alpha(q / 3 + 1), 1.0e-8);
      worst = std::max(worst, std::fabs(x[q] * inverse - fd.data()[q] - b[q]));
      worst = std::max(worst, std::fabs(x[m + q] * inverse - fp.data()[q] - b[m + q]));
    }
    EXPECT_LT(worst, 1e-12 * largest(b));
  }
}

// Oxygen 1 moved by the steps of the difference rows, its molecule's sites
// turned with it: the summed change of the fields is that of the whole fields.
TEST_F(DipoleResponseTest, FieldChangeOfTheMovedSitesIsTheWholeChange) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    set_up(c);
    const std::vector<int> moved = {1, 2, 3};  // the sites that atom 1 carries or orients
    double& x = atom_table.y(1);
    const double saved = x, low = saved - 5.0e-6, high = low + 1.0e-5;
    x = low;
    const std::vector<double> lower = whole_fields();
    response_.add_structure(moved, -1.0);
    x = high;
    const std::vector<double> upper = whole_fields();
    response_.add_structure(moved, 1.0);
    x = saved;
    std::vector<double> change;
    response_.take_difference(change);
    std::vector<double> whole(change.size());
    for (std::size_t q = 0; q < whole.size(); ++q) whole[q] = upper[q] - lower[q];
    double worst = 0.0;
    for (std::size_t q = 0; q < whole.size(); ++q) worst = std::max(worst, std::fabs(change[q] - whole[q]));
    EXPECT_GT(largest(whole), 1e-7);
    EXPECT_LT(worst, 1e-9 * largest(whole));
  }
}

// The dipoles of a displaced structure from the response are those the
// solver finds there up to terms in the square of the step: a step of
// 0.002 Angstrom leaves less than a five-hundredth of the change, and half
// the step a quarter of that.  (The steps stay clear of the cut-off of the
// case with replica cells, whose pairs have no taper.)
TEST_F(DipoleResponseTest, DisplacedDipolesAreTheSolvedOnes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    set_up(c);
    const std::vector<int> moved = {4, 5, 6};  // atom 5, a hydrogen, turns its whole molecule
    const int m = 3 * mpole_sites.mpole_count;
    double& x = atom_table.z(5);
    const double saved = x;
    double off[2] = {0.0, 0.0}, moved_by = 0.0;
    for (int k = 0; k < 2; ++k) {
      const double step = k == 0 ? 2.0e-3 : 1.0e-3, low = saved - 0.5 * step, high = low + step;
      for (const double place : {low, high}) {
        x = place;
        mpolechiral();
        mpolerotate();
        response_.add_structure(moved, place == low ? -1.0 : 1.0);
      }
      std::vector<double> du;
      response_.take_difference(du);
      for (double& v : du) v /= high - low;
      response_.solve(du);
      response_.set_dipoles(du, high - saved);
      std::vector<double> predicted(induced_dipoles.induced_d.data(), induced_dipoles.induced_d.data() + m);
      predicted.insert(predicted.end(), induced_dipoles.induced_p.data(), induced_dipoles.induced_p.data() + m);
      induce();
      for (int set = 0; set < 2; ++set)
        for (int q = 0; q < m; ++q) {
          const double solved = (set == 0 ? induced_dipoles.induced_d : induced_dipoles.induced_p).data()[q];
          off[k] = std::max(off[k], std::fabs(solved - predicted[set * m + q]));
          if (k == 0) moved_by = std::max(moved_by, std::fabs(solved - solved_[set * m + q]));
        }
      x = saved;
    }
    EXPECT_GT(moved_by, 2e-5);
    EXPECT_LT(off[0], 2e-3 * moved_by);
    EXPECT_NEAR(off[0] / off[1], 4.0, 0.2);
  }
}

}  // namespace
}  // namespace varnos
