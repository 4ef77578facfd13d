// The block preconditioner: its dense matrix is symmetric, holds the
// floored polarizabilities times USOLVE-DIAG on the diagonal and, for every
// pair within the preconditioner cut-off, the product of the two
// polarizabilities and the pair's mutual-field tensor; the list version
// agrees with the serial one on any thread count; a build's pairs are
// exactly the pairs its applications use.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "polar_system.h"
#include "support/many_blocks.h"

namespace varnos {
namespace {

using testing::PolarSite;

// Seven sites, one without polarizability, one without damping; pairs 1-7
// and 3-7 lie beyond the 4.5 A cut-off.
void cluster() {
  const double xyz[7][3] = {{0.0, 0.0, 0.0}, {1.1, 0.2, -0.1}, {-0.3, 1.2, 0.4}, {2.6, 0.5, 0.8},
                            {3.1, 1.6, 0.2}, {0.4, 2.9, -0.6}, {4.4, 1.9, 0.7}};
  std::vector<PolarSite> sites;
  for (int i = 0; i < 7; ++i) {
    PolarSite s{{xyz[i][0], xyz[i][1], xyz[i][2]}};
    s.alpha = i == 2 ? 0.0 : 0.7 + 0.2 * i;
    s.damp = i == 4 ? 0.0 : 0.39;
    sites.push_back(s);
  }
  testing::build_polar_system(sites);
  testing::set_polar_groups({{1, 2}, {3}, {4, 5}, {6}, {7}}, {{0, 1}});
  polar_scales.mutual_11_scale = 0.0;
  polar_scales.mutual_12_scale = 0.6;
  testing::complete_lists();
}

using Routine = void (*)(std::string_view, const Array2<double>&, const Array2<double>&, Array2<double>&,
                         Array2<double>&);

// Column by column, the matrix that "APPLY" multiplies both sets by.
std::vector<double> dense(Routine apply, bool second_set = false) {
  const int n = mpole_sites.mpole_count, size = 3 * n;
  std::vector<double> m(size * size);
  Array2<double> res(3, n), zero(3, n), out(3, n), other(3, n);
  for (int col = 0; col < size; ++col) {
    res.fill(0.0);
    res.data()[col] = 1.0;
    if (second_set)
      apply("APPLY ", zero, res, other, out);
    else
      apply("APPLY ", res, zero, out, other);
    for (int row = 0; row < size; ++row) m[row * size + col] = out.data()[row];
  }
  return m;
}

TEST(Preconditioner, PolarizabilitiesTimesTheMutualFieldTensor) {
  cluster();
  Array2<double> unused(3, 7);
  uscalepair("BUILD ", unused, unused, unused, unused);
  const std::vector<double> p = dense(&uscalepair);
  const int n = 7, size = 21;
  // The mutual field of unit dipoles gives the pair tensors.
  Array2<double> fd, fp;
  for (int col = 0; col < size; ++col) {
    const int k = col / 3 + 1;
    induced_dipoles.induced_d.fill(0.0);
    induced_dipoles.induced_d.data()[col] = 1.0;
    mutfieldpair(fd, fp);
    for (int row = 0; row < size; ++row) {
      const int i = row / 3 + 1;
      SCOPED_TRACE(::testing::Message() << row << ' ' << col);
      EXPECT_NEAR(p[row * size + col], p[col * size + row], 1e-15);
      double want;
      if (i == k) {
        want = row == col ? 2.0 * std::max(polar_sites.polar_alpha(i), 1e-8) : 0.0;
      } else {
        const double dx = atom_table.x(k) - atom_table.x(i), dy = atom_table.y(k) - atom_table.y(i),
                     dz = atom_table.z(k) - atom_table.z(i);
        const bool close = dx * dx + dy * dy + dz * dz <= 4.5 * 4.5;
        want = close ? polar_sites.polar_alpha(i) * polar_sites.polar_alpha(k) * fd.data()[row] : 0.0;
      }
      EXPECT_NEAR(p[row * size + col], want, 1e-14);
    }
  }
  EXPECT_EQ(dipole_preconditioner.dipole_precond_pairs.size(), 2u * (n * (n - 1) / 2 - 2));
  EXPECT_EQ(dense(&uscalepair, true), p);
}

// The list version in blocks of a few sites: the serial version to
// rounding, and the same bits on 1, 4 and 8 threads.
TEST(Preconditioner, ListVersionAgreesOnAnyThreadCount) {
  const testing::ManyBlocks blocks;
  // With the cut-off beyond every pair, the complete list holds the same pairs.
  cluster();
  cutoff_settings.usolve_cutoff = 100.0;
  Array2<double> unused(3, 7);
  uscalepair("BUILD ", unused, unused, unused, unused);
  const std::vector<double> serial = dense(&uscalepair);
  std::vector<double> first;
  for (int threads : {1, 4, 8}) {
    SCOPED_TRACE(threads);
    openmp_settings.thread_count = threads;
    uscale0b("BUILD ", unused, unused, unused, unused);
    EXPECT_EQ(dipole_preconditioner.dipole_precond_blocks.size(), 6u * 21u);
    const std::vector<double> list = dense(&uscale0b);
    for (std::size_t q = 0; q < list.size(); ++q) EXPECT_NEAR(list[q], serial[q], 1e-13);
    EXPECT_EQ(dense(&uscale0b, true), list);
    if (threads == 1)
      first = list;
    else
      EXPECT_EQ(list, first);
  }
}

TEST(Preconditioner, AppliesTheBlocksItsBuildStored) {
  // Moving a site across the cut-off after the build changes nothing.
  cluster();
  Array2<double> unused(3, 7);
  uscalepair("BUILD ", unused, unused, unused, unused);
  const std::vector<double> before = dense(&uscalepair);
  atom_table.x(7) -= 0.5;
  EXPECT_EQ(dense(&uscalepair), before);
  // A mode that is neither "BUILD" nor "APPLY" leaves everything alone.
  Array2<double> res(3, 7, 1.0), out(3, 7, -3.0);
  uscalepair("RESET ", res, res, out, out);
  uscale0b("RESET ", res, res, out, out);
  for (long q = 0; q < out.size(); ++q) EXPECT_EQ(out.data()[q], -3.0);
}

}  // namespace
}  // namespace varnos
