// Real-space field builds of the induced dipoles: the direct and mutual
// fields without Ewald summation and the Ewald real-space parts, over all
// pairs with replicas or over the multipole list, and the mutual field from
// the pair cache.
#include <algorithm>
#include <vector>

#include "ewald/ewald_setup.h"
#include "frame/run_control.h"
#include "polarization/field_physics.h"
#include "polarization/induce.h"
#include "polarization/pair_cache.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/neighbor_lists.h"

namespace varnos {

namespace {

using induced::CachedPair;
using induced::DirectPair;
using induced::Enumeration;
using induced::FactorTables;
using induced::MutualPair;
using induced::Sink;
using induced::ThreadSums;

// Per-block storage of the list builds, kept between calls.
std::vector<ThreadSums> list_work;

// Storage is replaced when the first dimension is not 3 or there are fewer columns than sites; a
// larger array keeps its size, and just its first 3n values are zeroed, so columns past the site
// count hold their old contents.
void clear_fields(Array2<double>& field_d, Array2<double>& field_p) {
  const int n = mpole_sites.mpole_count;
  if (field_d.size1() != 3 || field_d.size2() < n) field_d.assign(3, std::max(n, 0), 0.0);
  if (field_p.size1() != 3 || field_p.size2() < n) field_p.assign(3, std::max(n, 0), 0.0);
  std::fill(field_d.data(), field_d.data() + 3L * std::max(n, 0), 0.0);
  std::fill(field_p.data(), field_p.data() + 3L * std::max(n, 0), 0.0);
}

// The null cache pointer makes DirectPair return after the field sums, without storing a tensor.
Sink sink_of(Array2<double>& field_d, Array2<double>& field_p) { return Sink{field_d.data(), field_p.data(), nullptr}; }

// All pairs at the minimum image, then the replica cells.
template <class Pair>
void all_pairs(const Pair& pair, const Enumeration& e, Sink sink) {
  FactorTables t;
  // One set of tables serves both passes because each pass puts a site's factors back to 1 before
  // moving on to the next site.
  t.size(atom_table.atom_count);
  induced::central_pairs(pair, e, t, sink);
  induced::replica_pairs(pair, e, t, sink);
}

// The u factors are not in this set, so they stay 1 unless kMutualGroups is added.
constexpr unsigned kDirectSets = induced::kBonded | induced::kDirectGroups;

}  // namespace

void dirfieldpair(Array2<double>& field_d, Array2<double>& field_p) {
  clear_fields(field_d, field_p);
  cuttaper("MPOLE ");
  // The cut-off is copied by value from cutoff_state, so cuttaper has to run first. The final true
  // enables the group test, which the central pass applies and the replica pass does not.
  const Enumeration e{cutoff_state.current_cutoff_squared, kDirectSets, true};
  all_pairs(DirectPair<false>{}, e, sink_of(field_d, field_p));
}

void dirfieldlist(Array2<double>& field_d, Array2<double>& field_p) {
  clear_fields(field_d, field_p);
  cuttaper("MPOLE ");
  const Enumeration e{cutoff_state.current_cutoff_squared, kDirectSets, true};
  Sink total = sink_of(field_d, field_p);
  // The thread limit is 1 here, but the sites are still divided into blocks whose sums are added
  // to the cleared fields.
  induced::list_pairs(DirectPair<false>{}, e, neighbor_lists.mpole_list_count, neighbor_lists.mpole_list, 1,
                      list_work, total, false);
}

void mutfieldpair(Array2<double>& field_d, Array2<double>& field_p) {
  clear_fields(field_d, field_p);
  cuttaper("MPOLE ");
  const Enumeration e{cutoff_state.current_cutoff_squared, induced::kMutualGroups, true};
  // The functor takes raw pointers to the induced dipoles when it is built, so it is made afresh
  // per call and must not outlive a reallocation of those arrays. The bare branch does not read
  // the 0.0 screening.
  all_pairs(MutualPair<false>(0.0), e, sink_of(field_d, field_p));
}

void mutfieldlist(Array2<double>& field_d, Array2<double>& field_p) {
  clear_fields(field_d, field_p);
  cuttaper("MPOLE ");
  const Enumeration e{cutoff_state.current_cutoff_squared, induced::kMutualGroups, true};
  Sink total = sink_of(field_d, field_p);
  induced::list_pairs(MutualPair<false>(0.0), e, neighbor_lists.mpole_list_count, neighbor_lists.mpole_list, 1,
                      list_work, total, false);
}

// Adds to the fields without clearing them, since dirfieldewald has already put the reciprocal
// part there.
void udirect2b(Array2<double>& field_d, Array2<double>& field_p) {
  const int n = mpole_sites.mpole_count;
  if (n == 0) return;
  cuttaper("EWALD ");
  // The direct field does not read the mutual factors, but the cached tensors do; without
  // kMutualGroups they would be built with a factor of 1.
  const Enumeration e{cutoff_state.current_taper_start_squared, kDirectSets | induced::kMutualGroups, false};
  // Under "MUTUAL" the real-space dipole tensors of the pairs are kept for
  // the mutual fields of the solve.
  UdirectPairCache& cache = udirect_pair_cache;
  const bool caching = polar_solver_settings.polarization_type.substr(0, 6) == "MUTUAL";
  DirectPair<true> pair{};
  // Factors and damping act on the bare term: with s3 f = 0.5, C3 is B1 - 0.5 / r^3.
  pair.screen = induced::Screening(ewald_settings.ewald_alpha);
  Sink total{field_d.data(), field_p.data(), nullptr};
  const int blocks = induced::list_pairs(pair, e, neighbor_lists.mpole_list_count, neighbor_lists.mpole_list,
                                         openmp_settings.thread_count, list_work, total, caching);
  long pairs = 0;
  // The loop stops at the returned block count because list_work can hold more entries from an
  // earlier, larger plan.
  for (int b = 0; b < blocks; ++b) pairs += static_cast<long>(list_work[b].cache.size());
  // Zeroed before the early return, so that umutual2b finds no stale pairs when nothing was
  // cached.
  cache.upair_count = 0;
  if (!caching) return;
  cache.in_use = true;
  reserve_udirect_pairs(pairs);
  long m = 0;
  for (int b = 0; b < blocks; ++b) {
    // Copying in block order gives the same pair order for any number of threads.
    for (const CachedPair& c : list_work[b].cache) {
      // Columns are one-based, so m is raised before the first write.
      ++m;
      cache.upair_list(1, m) = c.i;
      cache.upair_list(2, m) = c.k;
      for (int j = 0; j < 6; ++j) cache.upair_tensor(j + 1, m) = c.t[j];
    }
    // Clearing drops the pairs but keeps the vector's capacity for the next build.
    list_work[b].cache.clear();
  }
  cache.upair_count = m;
}

// Like udirect2b it adds to what the fields hold, but it covers replica cells too and leaves the
// pair cache alone.
void dirfieldreal(Array2<double>& field_d, Array2<double>& field_p) {
  if (mpole_sites.mpole_count == 0) return;
  cuttaper("EWALD ");
  const Enumeration e{cutoff_state.current_taper_start_squared, kDirectSets, false};
  DirectPair<true> pair{};
  pair.screen = induced::Screening(ewald_settings.ewald_alpha);
  all_pairs(pair, e, sink_of(field_d, field_p));
}

void mutfieldreal(Array2<double>& field_d, Array2<double>& field_p) {
  if (mpole_sites.mpole_count == 0) return;
  cuttaper("EWALD ");
  const Enumeration e{cutoff_state.current_taper_start_squared, induced::kMutualGroups, false};
  all_pairs(MutualPair<true>(ewald_settings.ewald_alpha), e, sink_of(field_d, field_p));
}

// The cached tensors act on the dipoles of both sites of each pair.  The
// pairs go in fixed blocks (set by their number alone) to the threads; each
// block sums into its own arrays, added to the fields in block order.
void umutual2b(Array2<double>& field_d, Array2<double>& field_p) {
  const int n = mpole_sites.mpole_count;
  if (n == 0) return;
  const UdirectPairCache& cache = udirect_pair_cache;
  const long pairs = cache.upair_count;
  if (pairs == 0) return;
  const long size = 3L * n;
  const int* sites = cache.upair_list.data();
  const double* tensor = cache.upair_tensor.data();
  const double* ud = induced_dipoles.induced_d.data();
  const double* up = induced_dipoles.induced_p.data();
  pairs::RowBlocks plan;
  // Both bounds are inclusive and zero-based, hence pairs - 1, while plan.end(b) in the loop below
  // is exclusive.
  plan.plan_even(0, pairs - 1, induced::field_block_policy(size));
  induced::run_field_blocks(plan, openmp_settings.thread_count, list_work, size, field_d.data(), field_p.data(),
                            [&](int b, ThreadSums& w) {
                              double* ad = w.d.data();
                              double* ap = w.p.data();
                              for (long m = plan.begin(b); m < plan.end(b); ++m) {
                                // Turns one-based sites into offsets of their x components: a pair
                                // of sites 2 and 5 gives i = 3 and k = 12.
                                const long i = 3L * (sites[2 * m] - 1), k = 3L * (sites[2 * m + 1] - 1);
                                const double* t = tensor + 6 * m;
                                // The same tensor serves both dipole sets, first d and then p.
                                for (int s = 0; s < 2; ++s) {
                                  const double* u = s == 0 ? ud : up;
                                  double* a = s == 0 ? ad : ap;
                                  const double kx = u[k], ky = u[k + 1], kz = u[k + 2];
                                  const double ix = u[i], iy = u[i + 1], iz = u[i + 2];
                                  // Six values suffice because the tensor is symmetric. With R =
                                  // (2, 0, 0), C3 = 1/8 and C5 = 3/32, t[0] is 4 * 3/32 - 1/8 =
                                  // 0.25 and t[3] and t[5] are -0.125, so a unit x dipole on k
                                  // adds 0.25 to the x field at i.
                                  a[i] += t[0] * kx + t[1] * ky + t[2] * kz;
                                  a[i + 1] += t[1] * kx + t[3] * ky + t[4] * kz;
                                  a[i + 2] += t[2] * kx + t[4] * ky + t[5] * kz;
                                  // Reversing R leaves R R^T unchanged, so site k uses the tensor
                                  // without a sign change.
                                  a[k] += t[0] * ix + t[1] * iy + t[2] * iz;
                                  a[k + 1] += t[1] * ix + t[3] * iy + t[4] * iz;
                                  a[k + 2] += t[2] * ix + t[4] * iy + t[5] * iz;
                                }
                              }
                            });
}

}  // namespace varnos
