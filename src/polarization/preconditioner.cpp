// Block preconditioner of the induced-dipole iteration.
//
// out(i) = d(i) res(i) + sum over the stored pairs (i, k) of B(i, k) res(k),
// with d(i) = max(1e-8, alpha(i)) USOLVE-DIAG and, for a close pair,
// B(i, k) = alpha(i) alpha(k) (s5 3 R R^T / r^5 - s3 I / r^3) scaled by the
// MUTUAL group factor: the polarisabilities times the damped dipole tensor.
// B is symmetric, so one stored block acts on both sites of its pair.
//
// Storage is sized by the pairs of each build (64-bit offsets), never by a
// fixed number per site; the serial version records the two sites of every
// block, so that "APPLY" uses exactly the pairs "BUILD" stored.
#include <omp.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "electrostatics/thole_damping.h"
#include "frame/run_control.h"
#include "polarization/field_pairs.h"
#include "polarization/induce.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/images.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"

namespace varnos {

DipolePreconditioner dipole_preconditioner;

namespace {

void release_preconditioner() { dipole_preconditioner = DipolePreconditioner{}; }
const RunEnd kRunEnd(release_preconditioner);
// The start-up state, restored for every run.
const RunReset kRunReset(release_preconditioner);

std::string_view trimmed(std::string_view mode) {
  while (!mode.empty() && mode.back() == ' ') mode.remove_suffix(1);
  return mode;
}

// The six values of B(i, k) at the minimum-image vector from i to k, with
// the MUTUAL factor s of the partner; false when the pair lies beyond
// `cutoff_squared`.
bool pair_block(int i, int k, double s, double cutoff_squared, double* b) {
  const AtomTable& a = atom_table;
  const int ii = mpole_sites.mpole_atom(i), kk = mpole_sites.mpole_atom(k);
  double x = a.x(kk) - a.x(ii), y = a.y(kk) - a.y(ii), z = a.z(kk) - a.z(ii);
  minimage(x, y, z);
  const double r2 = x * x + y * y + z * z;
  if (r2 > cutoff_squared) return false;
  const double r = std::sqrt(r2);
  const PolarSites& p = polar_sites;
  const TholeFactors th = thole_damping(r, p.polar_alpha_root6(i), p.polar_alpha_root6(k), p.polar_damp(i),
                                        p.polar_damp(k));
  const double pol = p.polar_alpha(i) * p.polar_alpha(k);
  const double rr3 = s * th.s3 * pol / (r * r2);
  const double rr5 = 3.0 * s * th.s5 * pol / (r * r2 * r2);
  b[0] = rr5 * x * x - rr3;
  b[1] = rr5 * x * y;
  b[2] = rr5 * x * z;
  b[3] = rr5 * y * y - rr3;
  b[4] = rr5 * y * z;
  b[5] = rr5 * z * z - rr3;
  return true;
}

// a(i) += B r(k) and a(k) += B r(i), 3 values per site from site 1.
inline void apply_block(const double* b, int i, int k, const double* r, double* a) {
  const double* ri = r + 3L * (i - 1);
  const double* rk = r + 3L * (k - 1);
  double* ai = a + 3L * (i - 1);
  double* ak = a + 3L * (k - 1);
  ai[0] += b[0] * rk[0] + b[1] * rk[1] + b[2] * rk[2];
  ai[1] += b[1] * rk[0] + b[3] * rk[1] + b[4] * rk[2];
  ai[2] += b[2] * rk[0] + b[4] * rk[1] + b[5] * rk[2];
  ak[0] += b[0] * ri[0] + b[1] * ri[1] + b[2] * ri[2];
  ak[1] += b[1] * ri[0] + b[3] * ri[1] + b[4] * ri[2];
  ak[2] += b[2] * ri[0] + b[4] * ri[1] + b[5] * ri[2];
}

// out = d res for both sets.
void diagonal(const Array2<double>& res_d, const Array2<double>& res_p, Array2<double>& out_d,
              Array2<double>& out_p) {
  const double diag = polar_solver_settings.usolve_diag;
  for (int i = 1; i <= mpole_sites.mpole_count; ++i) {
    const double d = std::max(1.0e-8, polar_sites.polar_alpha(i)) * diag;
    for (int j = 1; j <= 3; ++j) {
      out_d(j, i) = d * res_d(j, i);
      out_p(j, i) = d * res_p(j, i);
    }
  }
}

struct ApplyWork {
  std::vector<double> d, p;
  induced::FactorTables factors;
};
std::vector<ApplyWork> thread_work;  // the factor tables of the threads of a build
std::vector<ApplyWork> apply_work;   // the sums of the blocks of an application

}  // namespace

void uscale0b(std::string_view mode, const Array2<double>& res_d, const Array2<double>& res_p,
              Array2<double>& out_d, Array2<double>& out_p) {
  mode = trimmed(mode);
  const int n = mpole_sites.mpole_count;
  DipolePreconditioner& pc = dipole_preconditioner;
  const NeighborLists& nl = neighbor_lists;
  const int threads = std::max(1, openmp_settings.thread_count);
  if (static_cast<int>(thread_work.size()) < threads) thread_work.resize(threads);
  if (mode == "BUILD") {
    if (n == 0) return;
    pc.dipole_precond_offsets.assign(n, 0);
    long long total = 0;
    for (int i = 1; i <= n; ++i) {
      pc.dipole_precond_offsets(i) = total;
      total += 6LL * nl.usolve_list_count(i);
    }
    pc.dipole_precond_blocks.assign(static_cast<std::size_t>(total), 0.0);
    const int atoms = atom_table.atom_count;
#pragma omp parallel num_threads(threads)
    {
      induced::FactorTables& t = thread_work[omp_get_thread_num()].factors;
      if (static_cast<int>(t.u.size()) != atoms + 1) t.size(atoms);
#pragma omp for schedule(dynamic, 1)
      for (int i = 1; i <= n; ++i) {
        const int ii = mpole_sites.mpole_atom(i);
        induced::set_factors(ii, induced::kMutualGroups, false, t);
        double* b = pc.dipole_precond_blocks.data() + pc.dipole_precond_offsets(i);
        for (int j = 1; j <= nl.usolve_list_count(i); ++j) {
          const int k = nl.usolve_list(j, i);
          pair_block(i, k, t.u[mpole_sites.mpole_atom(k)], HUGE_VAL, b + 6L * (j - 1));
        }
        induced::reset_factors(ii, induced::kMutualGroups, t);
      }
    }
    return;
  }
  if (mode != "APPLY" || n == 0) return;
  diagonal(res_d, res_p, out_d, out_p);
  // The sites in fixed blocks set by their rows' lengths alone, each block
  // into its own sums, added in block order: the same bits on any number of
  // threads.
  const long size = 3L * n;
  pairs::RowBlocks plan;
  plan.plan(1, n, induced::field_block_policy(size), [&](int i) { return nl.usolve_list_count(i); });
  induced::run_field_blocks(plan, threads, apply_work, size, out_d.data(), out_p.data(), [&](int blk, ApplyWork& w) {
    for (long i = plan.begin(blk); i < plan.end(blk); ++i) {
      const double* b = pc.dipole_precond_blocks.data() + pc.dipole_precond_offsets(i);
      for (int j = 1; j <= nl.usolve_list_count(i); ++j, b += 6) {
        const int k = nl.usolve_list(j, i);
        apply_block(b, static_cast<int>(i), k, res_d.data(), w.d.data());
        apply_block(b, static_cast<int>(i), k, res_p.data(), w.p.data());
      }
    }
  });
}

void uscalepair(std::string_view mode, const Array2<double>& res_d, const Array2<double>& res_p,
                Array2<double>& out_d, Array2<double>& out_p) {
  mode = trimmed(mode);
  const int n = mpole_sites.mpole_count;
  DipolePreconditioner& pc = dipole_preconditioner;
  if (mode == "BUILD") {
    pc.dipole_precond_blocks.clear();
    pc.dipole_precond_pairs.clear();
    const double cutoff_squared = cutoff_settings.usolve_cutoff * cutoff_settings.usolve_cutoff;
    induced::FactorTables t;
    t.size(atom_table.atom_count);
    double b[6];
    for (int i = 1; i < n; ++i) {
      const int ii = mpole_sites.mpole_atom(i);
      induced::set_factors(ii, induced::kMutualGroups, false, t);
      for (int k = i + 1; k <= n; ++k) {
        if (!pair_block(i, k, t.u[mpole_sites.mpole_atom(k)], cutoff_squared, b)) continue;
        pc.dipole_precond_blocks.insert(pc.dipole_precond_blocks.end(), b, b + 6);
        pc.dipole_precond_pairs.push_back(i);
        pc.dipole_precond_pairs.push_back(k);
      }
      induced::reset_factors(ii, induced::kMutualGroups, t);
    }
    return;
  }
  if (mode != "APPLY" || n == 0) return;
  diagonal(res_d, res_p, out_d, out_p);
  const std::size_t pairs = pc.dipole_precond_pairs.size() / 2;
  for (std::size_t m = 0; m < pairs; ++m) {
    const double* b = pc.dipole_precond_blocks.data() + 6 * m;
    const int i = pc.dipole_precond_pairs[2 * m], k = pc.dipole_precond_pairs[2 * m + 1];
    apply_block(b, i, k, res_d.data(), out_d.data());
    apply_block(b, i, k, res_p.data(), out_p.data());
  }
}

}  // namespace varnos
