// A periodic polymer under every pair search: a ten-atom chain bonded round a
// 12 Angstrom cube, whose bonded partners across the cell edge are met as
// replica images by the method of lights.  The search never changes the
// energy, and gradient and Hessian rows describe that energy.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/hessian.h"
#include "energy/small_system.h"
#include "forcefield/ff_input_support.h"
#include "forcefield/mechanic.h"
#include "forcefield/valence_setup_support.h"
#include "support/console_capture.h"
#include "support/finite_difference.h"
#include "support/packed_hessian.h"
#include "support/temp_dir.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"

namespace varnos {
namespace {

class PolymerSearches : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const char* ext : {".xyz", ".prm"})
      fs::copy_file(fs::path(VARNOS_TEST_DATA) / (std::string("ring_chain") + ext),
                    dir_.path() / (std::string("ring_chain") + ext));
  }
  void TearDown() override { clean(); }
  static void clean() {
    testing::reset_valence_state();
    testing::clean_energy_state();
    ffdefaults();
  }
  // Sets up the chain with the scale factors, the term's keyword lines and
  // the search's.
  void set_up(const std::vector<std::string>& term, const std::string& search) {
    clean();
    testing::set_arguments({"ring_chain.xyz", "ring_chain.prm"});
    getxyz();
    std::vector<std::string> keys = {"vdw-12-scale 0",  "vdw-13-scale 0.1", "vdw-14-scale 0.4",
                                     "vdw-15-scale 0.8", "chg-12-scale 0",   "chg-13-scale 0.2",
                                     "chg-14-scale 0.5", "chg-15-scale 0.9", search};
    keys.insert(keys.end(), term.begin(), term.end());
    testing::set_key_lines(keys);
    mechanic();
  }
  testing::TempDir dir_;
  testing::ConsoleCapture console_;
};

TEST_F(PolymerSearches, EverySearchGivesTheDoubleLoopsEnergy) {
  struct Case {
    const char* name;
    std::vector<std::string> term;
    std::vector<std::string> searches;  // the double loop first
    bool replicas, rows;
  };
  // Under the cut-off of 9 the cell needs replicas, which the neighbour list
  // refuses; under 4 every search runs.  The Ewald Hessian has no
  // reciprocal rows.
  const Case cases[] = {
      {"van der Waals", {"vdwterm only", "vdw-cutoff 9"}, {"", "lights"}, true, true},
      {"van der Waals, short cut-off", {"vdwterm only", "vdw-cutoff 4"}, {"", "lights", "vdw-list"}, false, true},
      {"charges", {"chargeterm only", "chg-cutoff 9"}, {"", "lights"}, true, true},
      {"Ewald charges", {"chargeterm only", "ewald", "ewald-cutoff 9"}, {"", "lights"}, true, false},
  };
  for (const Case& c : cases) {
    double reference = 0.0;
    for (const std::string& search : c.searches) {
      SCOPED_TRACE(std::string(c.name) + ", " + (search.empty() ? "double loop" : search));
      set_up(c.term, search);
      ASSERT_TRUE(periodic_box.use_polymer);
      const double e = energy();
      EXPECT_EQ(periodic_box.use_replicas, c.replicas);
      if (search.empty()) reference = e;
      EXPECT_NEAR(e, reference, 1e-10 * std::abs(reference));

      const int n = atom_table.atom_count;
      Array2<double> analytic(3, n, 0.0);
      double total = 0.0;
      gradient(total, analytic);
      EXPECT_NEAR(total, e, 1e-10 * std::abs(e));
      EXPECT_LT(testing::gradient_deviation(analytic, testing::numerical_gradient([] { return energy(); })), 1e-5);
      if (!c.rows) continue;
      SparseHessian h;
      hessian(h);
      const Array2<double> numeric = testing::numerical_hessian([](Array2<double>& g) {
        double ignored;
        gradient(ignored, g);
      });
      EXPECT_LT(testing::deviation(testing::unpack(h), numeric), 1e-5);
    }
  }
}

}  // namespace
}  // namespace varnos
