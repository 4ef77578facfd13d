// The vector Lennard-Jones Hessian rows of an atom whose pairs need no test:
// every partner's column the same bits as the general rows and the atom's own
// column equal to rounding, on 1 and 3 threads, with a cut-off and its taper
// and without; the rows against central differences of the analytic gradient
// across the taper zone; atoms with bonded partners or reduced sites keep the
// general rows.  The sparse Hessian with the rows of the atoms built on
// several threads at once is the one built atom by atom, to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "energy/energy_state.h"
#include "energy/hessian.h"
#include "energy/terms.h"
#include "vdw/vdw_hessian.h"
#include "vdw/vdw_terms.h"
#include "vdw_test_support.h"

namespace varnos {
namespace {

using namespace varnos::testing;

// The rows of every atom, atom after atom as 9 n values each, with the packed rows on or off.
std::vector<double> all_rows(bool packed, int threads) {
  const int n = atom_table.atom_count;
  const Reduced red;
  openmp_settings.thread_count = threads;
  vdw::vdw_thread_work.packed = packed;
  HessianRows& h = hessian_rows;
  std::vector<double> out;
  for (int i = 1; i <= n; ++i) {
    h.hessian_x.assign(3, n, 0.0);
    h.hessian_y.assign(3, n, 0.0);
    h.hessian_z.assign(3, n, 0.0);
    elj2(i, red.x, red.y, red.z);
    for (const Array2<double>* r : {&h.hessian_x, &h.hessian_y, &h.hessian_z})
      out.insert(out.end(), r->data(), r->data() + 3L * n);
  }
  vdw::vdw_thread_work.packed = true;
  openmp_settings.thread_count = 1;
  return out;
}

// 216 atoms in two classes with a cut-off of 9 (pairs in the taper zone and
// beyond the cut-off), or without one.
void cluster(bool cutoff = true) {
  const Positions xyz = jittered_grid(3.7, 0.4, 31, 6);
  std::vector<int> classes;
  for (std::size_t i = 0; i < xyz.size(); ++i) classes.push_back(1 + static_cast<int>(i % 7 == 3));
  vdw_atoms(xyz, classes);
  set_pair_tables({1.91, 1.7}, {0.238, 0.3});
  vdw_settings.vdwtype = VdwForm::lennard_jones;
  if (cutoff)
    vdw_keys({"VDW-CUTOFF 9"});
  else
    vdw_keys({});
}

TEST(VdwHessianPacked, RowsEqualTheGeneralRowsOnOneAndThreeThreads) {
  for (const bool cutoff : {true, false}) {
    SCOPED_TRACE(cutoff ? "cut-off 9" : "no cut-off");
    cluster(cutoff);
    const int n = atom_table.atom_count;
    const std::vector<double> general = all_rows(false, 1);
    double big = 0.0;
    for (double g : general) big = std::max(big, std::fabs(g));
    ASSERT_GT(big, 0.0);
    for (int threads : {1, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const std::vector<double> rows = all_rows(true, threads);
      ASSERT_EQ(rows.size(), general.size());
      int own_differs = 0, other_differs = 0;
      for (int i = 1; i <= n; ++i) {
        for (int set = 0; set < 3; ++set) {
          for (int k = 1; k <= n; ++k) {
            const std::size_t at = 9L * n * (i - 1) + 3L * n * set + 3L * (k - 1);
            for (int c = 0; c < 3; ++c) {
              if (k == i) {
                EXPECT_NEAR(rows[at + c], general[at + c], 1e-13 * big);
                own_differs += rows[at + c] != general[at + c];
              } else {
                other_differs += std::memcmp(&rows[at + c], &general[at + c], sizeof(double)) != 0;
              }
            }
          }
        }
      }
      EXPECT_EQ(other_differs, 0);
      // The own column sums in another order: some entries differ in the last bits.
      EXPECT_GT(own_differs, 0);
    }
  }
}

TEST(VdwHessianPacked, RowsAreTheDifferencedGradientAcrossTheTaper) {
  const Positions xyz = jittered_grid(3.4, 0.4, 5, 3);
  vdw_atoms(xyz, {1, 2, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1});
  set_pair_tables({1.91, 1.7}, {0.238, 0.3});
  vdw_settings.vdwtype = VdwForm::lennard_jones;
  vdw_keys({"VDW-CUTOFF 7"});
  const int n = atom_table.atom_count;
  const std::vector<double> rows = all_rows(true, 1);
  const Array2<double> numeric = numerical_hessian([](Array2<double>& g) { g = run_variant(elj1).gradient; });
  double dev = 0.0, big = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int a = 0; a < 3; ++a)
      for (int k = 1; k <= n; ++k)
        for (int c = 0; c < 3; ++c) {
          const double want = numeric(3 * (i - 1) + a + 1, 3 * (k - 1) + c + 1);
          dev = std::max(dev, std::fabs(rows[9L * n * (i - 1) + 3L * n * a + 3L * (k - 1) + c] - want));
          big = std::max(big, std::fabs(want));
        }
  EXPECT_GT(big, 0.1);
  EXPECT_LT(dev, 1e-6 * big);
}

// Bonded partners (scaled pairs) or a reduced site: the general rows, to the bit.
TEST(VdwHessianPacked, AtomsWithBondedPartnersOrReducedSitesKeepTheGeneralRows) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced site" : "bonded partners");
    cluster();
    vdw_bonds({{1, 2}, {2, 3}, {3, 4}});
    if (reduced) reduce_site(1, 0.9);
    const int n = atom_table.atom_count;
    const std::vector<double> general = all_rows(false, 1), rows = all_rows(true, 1);
    // With a reduced site every atom keeps the general rows; otherwise the
    // bonded atoms 1 to 4 do.
    const std::size_t same = reduced ? general.size() : 4 * 9L * n;
    EXPECT_EQ(std::memcmp(rows.data(), general.data(), same * sizeof(double)), 0);
  }
}

// The sparse Hessian flattened: stored count, row starts and stops, columns
// and values of the stored elements, diagonal.
std::vector<double> sparse_hessian(bool concurrent, int threads) {
  openmp_settings.thread_count = threads;
  concurrent_hessian_rows = concurrent;
  SparseHessian h;
  hessian(h);
  concurrent_hessian_rows = true;
  openmp_settings.thread_count = 1;
  const int m = 3 * atom_table.atom_count;
  std::vector<double> out{static_cast<double>(h.stored)};
  for (int r = 1; r <= m; ++r) {
    out.push_back(static_cast<double>(h.hessian_row_start(r)));
    out.push_back(static_cast<double>(h.hessian_row_stop(r)));
    out.push_back(h.hessian_diag(r));
  }
  for (std::int64_t k = 1; k <= h.stored; ++k) {
    out.push_back(h.hessian_col_index(k));
    out.push_back(h.hessian_values(k));
  }
  return out;
}

// Every block kept, or those reaching a threshold, with one atom inactive:
// the rows built on 1, 3 and 8 threads at once give the Hessian that the
// rows built atom by atom give, to the bit.
TEST(VdwHessianPacked, SparseHessianOnSeveralThreadsIsTheOneBuiltAtomByAtom) {
  const ThreadsOnAnyWork threaded;
  cluster();
  const int n = atom_table.atom_count;
  active_atoms.atom_active(9) = false;
  --active_atoms.active_count;
  for (const double threshold : {0.0, 0.05}) {
    SCOPED_TRACE("threshold " + std::to_string(threshold));
    hessian_rows.hessian_cutoff = threshold;
    const std::vector<double> one_by_one = sparse_hessian(false, 1);
    // Without a threshold every block between active atoms; with it, some.
    const double every_block = 4.5 * (n - 1) * (n - 2) + 3.0 * (n - 1);
    if (threshold > 0.0) {
      EXPECT_LT(one_by_one[0], 0.5 * every_block);
      EXPECT_GT(one_by_one[0], 3.0 * (n - 1));
    } else {
      EXPECT_EQ(one_by_one[0], every_block);
    }
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const std::vector<double> concurrent = sparse_hessian(true, threads);
      ASSERT_EQ(concurrent.size(), one_by_one.size());
      EXPECT_EQ(std::memcmp(concurrent.data(), one_by_one.data(), concurrent.size() * sizeof(double)), 0);
    }
  }
  hessian_rows.hessian_cutoff = 0.0;
  active_atoms.atom_active(9) = true;
  ++active_atoms.active_count;
}

}  // namespace
}  // namespace varnos
