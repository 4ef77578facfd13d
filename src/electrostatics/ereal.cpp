#include "electrostatics/ereal.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "electrostatics/mpole_frames.h"
#include "electrostatics/mpole_pair_kernel.h"
#include "electrostatics/thole_damping.h"
#include "energy/energy.h"
#include "ewald/ewald_setup.h"
#include "forcefield/ff_settings.h"
#include "forcefield/multipole_sites.h"
#include "frame/run_control.h"
#include "frame/special_functions.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

using mpole_kernel::add_scaled;

// The four pair-scale arrays, by atom (index 0 unused): every element 1
// except while one site's pairs are evaluated.
struct ScaleArrays {
  std::vector<double> m, p, d, u;
  void init(int n, bool groups) {
    m.assign(n + 1, 1.0);
    p.assign(n + 1, 1.0);
    if (groups) {
      d.assign(n + 1, 1.0);
      u.assign(n + 1, 1.0);
    }
  }
};

template <class F>
void for_each_in(const Array2<int>& list, const Array1<int>& count, int atom, F&& f) {
  const int n = count(atom);
  if (n == 0) return;
  const int* l = list.column(atom);
  for (int j = 0; j < n; ++j) f(l[j]);
}

bool in_own_group(int atom, int other) {
  const PolarGroups& g = polar_groups;
  const int n = g.polgroup_count(atom);
  if (n == 0) return false;
  const int* l = g.polgroup_atoms.column(atom);
  return std::find(l, l + n, other) != l + n;
}

// Factors of the pairs of site atom a: the 1-2 to 1-5 atoms (a later list
// overriding an earlier one) in the multipole and polarisation arrays, and,
// with groups, the own, 1-2, 1-3 and 1-4 polarisation groups in the direct
// and mutual arrays.  A 1-4 atom of a's own group gets polar_14_scale times
// polar_14_intra, except in a replica cell.
void set_scales(int a, bool replica, bool groups, ScaleArrays& s) {
  const Connectivity& c = connectivity;
  const MpoleScales& ms = mpole_scales;
  const PolarScales& ps = polar_scales;
  for_each_in(c.list_12, c.count_12, a, [&](int k) {
    s.m[k] = ms.mpole_12_scale;
    s.p[k] = ps.polar_12_scale;
  });
  for_each_in(c.list_13, c.count_13, a, [&](int k) {
    s.m[k] = ms.mpole_13_scale;
    s.p[k] = ps.polar_13_scale;
  });
  for_each_in(c.list_14, c.count_14, a, [&](int k) {
    s.m[k] = ms.mpole_14_scale;
    s.p[k] = !replica && in_own_group(a, k) ? ps.polar_14_scale * ps.polar_14_intra : ps.polar_14_scale;
  });
  for_each_in(c.list_15, c.count_15, a, [&](int k) {
    s.m[k] = ms.mpole_15_scale;
    s.p[k] = ps.polar_15_scale;
  });
  if (!groups) return;
  const PolarGroups& g = polar_groups;
  const auto set = [&](const Array2<int>& list, const Array1<int>& count, double d, double u) {
    for_each_in(list, count, a, [&](int k) {
      s.d[k] = d;
      s.u[k] = u;
    });
  };
  set(g.polgroup_atoms, g.polgroup_count, ps.direct_11_scale, ps.mutual_11_scale);
  set(g.polgroup12_atoms, g.polgroup12_count, ps.direct_12_scale, ps.mutual_12_scale);
  set(g.polgroup13_atoms, g.polgroup13_count, ps.direct_13_scale, ps.mutual_13_scale);
  set(g.polgroup14_atoms, g.polgroup14_count, ps.direct_14_scale, ps.mutual_14_scale);
}

void reset_scales(int a, bool groups, ScaleArrays& s) {
  const Connectivity& c = connectivity;
  const auto one = [&](int k) { s.m[k] = s.p[k] = 1.0; };
  for_each_in(c.list_12, c.count_12, a, one);
  for_each_in(c.list_13, c.count_13, a, one);
  for_each_in(c.list_14, c.count_14, a, one);
  for_each_in(c.list_15, c.count_15, a, one);
  if (!groups) return;
  const PolarGroups& g = polar_groups;
  const auto group_one = [&](int k) { s.d[k] = s.u[k] = 1.0; };
  for_each_in(g.polgroup_atoms, g.polgroup_count, a, group_one);
  for_each_in(g.polgroup12_atoms, g.polgroup12_count, a, group_one);
  for_each_in(g.polgroup13_atoms, g.polgroup13_count, a, group_one);
  for_each_in(g.polgroup14_atoms, g.polgroup14_count, a, group_one);
}

// What every pair of one call reads.
struct Context {
  int sites = 0;
  const int* atom = nullptr;  // by site
  const double *x = nullptr, *y = nullptr, *z = nullptr;
  const int* molecule = nullptr;
  double f = 0.0, alpha = 0.0, cut2 = 0.0;
  bool mutual = true;  // induced-induced terms in the polarisation force
  bool polar = false;  // some induced dipole is not zero
  std::vector<MpoleValues> values;  // by site, index 0 unused
  const Array2<double>* ud = nullptr;
  const Array2<double>* up = nullptr;
  SiteTorqueResolver resolve = nullptr;

  explicit Context(bool with_second_set) {
    const MpoleSites& ms = mpole_sites;
    const AtomTable& at = atom_table;
    sites = ms.mpole_count;
    atom = ms.mpole_atom.data() - 1;
    x = at.x.data() - 1;
    y = at.y.data() - 1;
    z = at.z.data() - 1;
    molecule = molecules.atom_molecule.allocated() ? molecules.atom_molecule.data() - 1 : nullptr;
    f = charge_settings.electric / charge_settings.dielectric;
    alpha = ewald_settings.ewald_alpha;
    mutual = polar_solver_settings.polarization_type != "DIRECT";
    values.resize(sites + 1);
    for (int s = 1; s <= sites; ++s) values[s] = mpole_values(global_multipoles.mpole_global, s);
    const InducedDipoles& id = induced_dipoles;
    ud = &id.induced_d;
    up = &id.induced_p;
    const auto usable = [&](const Array2<double>& a) { return a.allocated() && a.size2() >= sites; };
    const auto any = [&](const Array2<double>& a) {
      for (int s = 1; s <= sites; ++s)
        for (int j = 1; j <= 3; ++j)
          if (a(j, s) != 0.0) return true;
      return false;
    };
    if (usable(id.induced_d) && (!with_second_set || usable(id.induced_p)))
      polar = any(id.induced_d) || (with_second_set && any(id.induced_p));
  }
  bool same_molecule(int a, int b) const { return molecule != nullptr && molecule[a] == molecule[b]; }
};

// Sums of one thread.
struct Sums {
  double em = 0.0, ep = 0.0, intra = 0.0;
  double vir[3][3] = {};
  Array2<double> gm, gp;  // (3, atom) with the gradient forms
};

struct PairScales {
  double m = 1.0, p = 1.0, d = 1.0, u = 1.0;
};

constexpr double kZero[3] = {0.0, 0.0, 0.0};

// One site pair: i and k sites, r from i's atom to k's atom (imaged), weight
// 1 or 0.5 (a site with its own image).
template <bool Grad>
void ewald_pair(const Context& c, int i, int k, const double r[3], double r2, const PairScales& sc, double weight,
                Sums& sums) {
  const MpoleValues& vi = c.values[i];
  const MpoleValues& vk = c.values[k];
  const double rr = std::sqrt(r2);
  double bare[6], screened[6];
  plain_radial_factors(r2, bare);
  ewald_radial_factors(rr, r2, c.alpha, erfc(c.alpha * rr), screened);
  const PermanentPair perm(vi, vk, r[0], r[1], r[2]);
  const double bare_em = perm.energy(bare);
  double em = c.f * (perm.energy(screened) - (1.0 - sc.m) * bare_em);
  const int ii = c.atom[i], kk = c.atom[k];
  const bool intra = c.same_molecule(ii, kk);
  double intra_energy = intra ? c.f * sc.m * bare_em : 0.0;
  double ep = 0.0;
  double fm[3] = {0.0, 0.0, 0.0}, fp[3] = {0.0, 0.0, 0.0};
  double ti[3] = {0.0, 0.0, 0.0}, tk[3] = {0.0, 0.0, 0.0}, tpi[3] = {0.0, 0.0, 0.0}, tpk[3] = {0.0, 0.0, 0.0};
  if constexpr (Grad) {
    perm.add_force_torque(screened, c.f, fm, ti, tk);
    if (sc.m != 1.0) perm.add_force_torque(bare, -c.f * (1.0 - sc.m), fm, ti, tk);
  }
  if (c.polar) {
    const Array2<double>& ud = *c.ud;
    const double* ui = &ud(1, i);
    const double* uk = &ud(1, k);
    const double* pi = Grad ? &(*c.up)(1, i) : kZero;
    const double* pk = Grad ? &(*c.up)(1, k) : kZero;
    const PolarPair pol(perm, ui, uk, pi, pk);
    const TholeFactors th = thole_damping(rr, polar_sites.polar_alpha_root6(i), polar_sites.polar_alpha_root6(k),
                                          polar_sites.polar_damp(i), polar_sites.polar_damp(k));
    const OrderFactors one{{1.0, 1.0, 1.0}};
    const OrderFactors rem_p{{1.0 - th.s3 * sc.p, 1.0 - th.s5 * sc.p, 1.0 - th.s7 * sc.p}};
    ep = c.f * (pol.energy(screened, one) - pol.energy(bare, rem_p));
    if (intra) intra_energy += c.f * pol.energy(bare, OrderFactors{{th.s3 * sc.p, th.s5 * sc.p, th.s7 * sc.p}});
    if constexpr (Grad) {
      const OrderFactors rem_d{{1.0 - th.s3 * sc.d, 1.0 - th.s5 * sc.d, 1.0 - th.s7 * sc.d}};
      const double w3 = c.mutual ? 1.0 - th.s3 * sc.u : 0.0, w5 = c.mutual ? 1.0 - th.s5 * sc.u : 0.0;
      const double mut = c.mutual ? 1.0 : 0.0;
      pol.add_force(screened, one, one, mut, mut, c.f, fp);
      pol.add_torque(screened, one, one, c.f, tpi, tpk);
      if (rem_p.x[0] != 0.0 || rem_d.x[0] != 0.0 || w3 != 0.0) {
        pol.add_force(bare, rem_p, rem_d, w3, w5, -c.f, fp);
        pol.add_torque(bare, rem_p, rem_d, -c.f, tpi, tpk);
      }
      if (th.damped) {
        // The derivative of the Thole factors inside the remainders.
        const double g3 = th.ds3_over_r(r2), g5 = th.ds5_over_r(r2), g7 = th.ds7_over_r(r2);
        double s = 0.5 * bare[1] * (sc.p * pol.b1u + sc.d * pol.b1v) * g3 +
                   0.5 * bare[2] * (sc.p * pol.b2u + sc.d * pol.b2v) * g5 +
                   0.5 * bare[3] * (sc.p * pol.b3u + sc.d * pol.b3v) * g7;
        if (c.mutual) s += 0.5 * sc.u * (bare[1] * pol.s_uv * g3 - bare[2] * pol.pi_uv * g5);
        add_scaled(-c.f * s, r, fp);
      }
    }
  }
  if (weight != 1.0) {
    em *= weight;
    ep *= weight;
    intra_energy *= weight;
  }
  sums.em += em;
  sums.ep += ep;
  sums.intra += intra_energy;
  if constexpr (Grad) {
    if (weight != 1.0) {
      for (double* v : {fm, fp, ti, tk, tpi, tpk})
        for (int j = 0; j < 3; ++j) v[j] *= weight;
    }
    double gx[3], gy[3], gz[3], hx[3], hy[3], hz[3];
    for (int j = 0; j < 3; ++j) {
      sums.gm(j + 1, ii) += fm[j];
      sums.gp(j + 1, ii) += fp[j];
    }
    c.resolve(i, ti, tpi, gx, gy, gz, sums.gm, sums.gp);
    for (int j = 0; j < 3; ++j) {
      sums.gm(j + 1, kk) -= fm[j];
      sums.gp(j + 1, kk) -= fp[j];
    }
    c.resolve(k, tk, tpk, hx, hy, hz, sums.gm, sums.gp);
    // Virial: the pair force at the imaged separation and the torque forces
    // at the frame atoms' offsets from their site atoms.
    const MpoleSites& ms = mpole_sites;
    double g[3];
    for (int j = 0; j < 3; ++j) g[j] = fm[j] + fp[j];
    double off[6][3];
    const double* vec[6] = {gx, gy, gz, hx, hy, hz};
    const int frame[6] = {ms.mpole_xaxis(i), std::abs(ms.mpole_yaxis(i)), ms.mpole_zaxis(i),
                          ms.mpole_xaxis(k), std::abs(ms.mpole_yaxis(k)), ms.mpole_zaxis(k)};
    for (int q = 0; q < 6; ++q) {
      const int site_atom = q < 3 ? ii : kk;
      const int fa = frame[q];
      off[q][0] = fa == 0 ? 0.0 : c.x[fa] - c.x[site_atom];
      off[q][1] = fa == 0 ? 0.0 : c.y[fa] - c.y[site_atom];
      off[q][2] = fa == 0 ? 0.0 : c.z[fa] - c.z[site_atom];
    }
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b <= a; ++b) {
        double v = -r[a] * g[b];
        for (int q = 0; q < 6; ++q) v += off[q][a] * vec[q][b];
        sums.vir[a][b] += v;
        if (a != b) sums.vir[b][a] += v;
      }
    }
  }
}

// The pairs of site i with the sites of its neighbour list, or with the sites
// after it, at the minimum image.
template <bool Grad>
void central_pairs(const Context& c, int i, bool list, const ScaleArrays& s, Sums& sums) {
  const NeighborLists& nl = neighbor_lists;
  const int ii = c.atom[i];
  const int count = list ? nl.mpole_list_count(i) : c.sites - i;
  const int* row = list && count > 0 ? nl.mpole_list.column(i) : nullptr;
  for (int j = 0; j < count; ++j) {
    const int k = list ? row[j] : i + 1 + j;
    const int kk = c.atom[k];
    double r[3] = {c.x[kk] - c.x[ii], c.y[kk] - c.y[ii], c.z[kk] - c.z[ii]};
    minimage(r[0], r[1], r[2]);
    const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    if (r2 > c.cut2) continue;
    PairScales sc{s.m[kk], s.p[kk], 1.0, 1.0};
    if constexpr (Grad) {
      sc.d = s.d[kk];
      sc.u = s.u[kk];
    }
    ewald_pair<Grad>(c, i, k, r, r2, sc, 1.0, sums);
  }
}

// The pairs of site i with the replica images of the sites from i on; the
// bonded factors apply to an image only within the polymer cut-off of an
// infinite polymer.
template <bool Grad>
void replica_pairs(const Context& c, int i, const ScaleArrays& s, Sums& sums) {
  const PeriodicBox& b = periodic_box;
  const int cells = replica_cells.replica_count;
  const int ii = c.atom[i];
  for (int k = i; k <= c.sites; ++k) {
    const int kk = c.atom[k];
    for (int cell = 1; cell <= cells; ++cell) {
      double r[3] = {c.x[kk] - c.x[ii], c.y[kk] - c.y[ii], c.z[kk] - c.z[ii]};
      replimage(r[0], r[1], r[2], cell);
      const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
      if (r2 > c.cut2) continue;
      PairScales sc;
      if (b.use_polymer && r2 <= b.polymer_cutoff_squared) {
        sc.m = s.m[kk];
        sc.p = s.p[kk];
        if constexpr (Grad) {
          sc.d = s.d[kk];
          sc.u = s.u[kk];
        }
      }
      ewald_pair<Grad>(c, i, k, r, r2, sc, ii == kk ? 0.5 : 1.0, sums);
    }
  }
}

void add_to_outputs(Sums& total, bool grad, double& intra_energy) {
  EnergyComponents& e = energy_components;
  e.energy_mpole += total.em;
  e.energy_polar += total.ep;
  intra_energy = total.intra;
  if (!grad) return;
  EnergyGradient& g = energy_gradient;
  const int n = atom_table.atom_count;
  for (int a = 1; a <= n; ++a)
    for (int j = 1; j <= 3; ++j) {
      g.gradient_mpole(j, a) += total.gm(j, a);
      g.gradient_polar(j, a) += total.gp(j, a);
    }
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a < 3; ++a) g.virial(a + 1, b + 1) += total.vir[a][b];
}

template <bool Grad>
void real_space(bool list, int threads, SiteTorqueResolver resolve, double& intra_energy) {
  intra_energy = 0.0;
  if (mpole_sites.mpole_count == 0) return;
  const int n = atom_table.atom_count;
  cuttaper("EWALD");
  Context c(Grad);
  c.cut2 = cutoff_state.current_cutoff_squared;
  c.resolve = resolve;
  Sums total;
  if (Grad) {
    total.gm.allocate(1, 3, 1, n);
    total.gp.allocate(1, 3, 1, n);
    total.gm.fill(0.0);
    total.gp.fill(0.0);
  }
  if (!list) {
    ScaleArrays s;
    s.init(n, Grad);
    for (int i = 1; i < c.sites; ++i) {
      set_scales(c.atom[i], false, Grad, s);
      central_pairs<Grad>(c, i, false, s, total);
      reset_scales(c.atom[i], Grad, s);
    }
    if (periodic_box.use_replicas) {
      for (int i = 1; i <= c.sites; ++i) {
        set_scales(c.atom[i], true, Grad, s);
        replica_pairs<Grad>(c, i, s, total);
        reset_scales(c.atom[i], Grad, s);
      }
    }
    add_to_outputs(total, Grad, intra_energy);
    return;
  }
  // Neighbour list on the threads: each thread has its own scale arrays and
  // sums; the sums are added in thread order after the loop.
  const int team = std::max(1, threads);
  std::vector<Sums> part(team);
#pragma omp parallel num_threads(team)
  {
    const int id = omp_get_thread_num();
    Sums& mine = part[id];
    if (Grad) {
      mine.gm.allocate(1, 3, 1, n);
      mine.gp.allocate(1, 3, 1, n);
      mine.gm.fill(0.0);
      mine.gp.fill(0.0);
    }
    ScaleArrays s;
    s.init(n, Grad);
#pragma omp for schedule(guided, 1)
    for (int i = 1; i <= c.sites; ++i) {
      set_scales(c.atom[i], false, Grad, s);
      central_pairs<Grad>(c, i, true, s, mine);
      reset_scales(c.atom[i], Grad, s);
    }
  }
  for (const Sums& p : part) {
    total.em += p.em;
    total.ep += p.ep;
    total.intra += p.intra;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) total.vir[a][b] += p.vir[a][b];
    if (Grad && p.gm.allocated()) {
      double* gm = total.gm.data();
      double* gp = total.gp.data();
      const double* pm = p.gm.data();
      const double* pp = p.gp.data();
      for (long q = 0; q < 3L * n; ++q) {
        gm[q] += pm[q];
        gp[q] += pp[q];
      }
    }
  }
  add_to_outputs(total, Grad, intra_energy);
}

}  // namespace

void ereal0_with(bool list, int threads) {
  double intra = 0.0;
  real_space<false>(list, threads, nullptr, intra);
}

void ereal1_with(bool list, int threads, SiteTorqueResolver resolve, double& intra_energy) {
  real_space<true>(list, threads, resolve, intra_energy);
}

void ewald_self_energy() {
  const int n = mpole_sites.mpole_count;
  const double f = charge_settings.electric / charge_settings.dielectric;
  const double alpha = ewald_settings.ewald_alpha;
  const double s = 2.0 * alpha * alpha;
  const double phi = -0.5641895835477563 * f * alpha;
  const Array2<double>& g = global_multipoles.mpole_global;
  const Array2<double>& u = induced_dipoles.induced_d;
  const bool polar = u.allocated() && u.size2() >= n;
  double em = 0.0, ep = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double c = g(1, i);
    const double dd = g(2, i) * g(2, i) + g(3, i) * g(3, i) + g(4, i) * g(4, i);
    const double qq = g(5, i) * g(5, i) + g(9, i) * g(9, i) + g(13, i) * g(13, i) +
                      2.0 * (g(6, i) * g(6, i) + g(7, i) * g(7, i) + g(10, i) * g(10, i));
    em += phi * (c * c + s * (dd / 3.0 + 0.4 * s * qq));
    if (polar) ep += phi * (s / 3.0) * (g(2, i) * u(1, i) + g(3, i) * u(2, i) + g(4, i) * u(3, i));
  }
  energy_components.energy_mpole += em;
  energy_components.energy_polar += ep;
}

void ewald_self_torque(SiteTorqueResolver resolve) {
  const int n = mpole_sites.mpole_count;
  const InducedDipoles& id = induced_dipoles;
  if (n == 0 || !id.induced_d.allocated() || !id.induced_p.allocated()) return;
  const double f = charge_settings.electric / charge_settings.dielectric;
  const double alpha = ewald_settings.ewald_alpha;
  const double sigma = 0.752252778063675 * f * alpha * alpha * alpha;
  const Array2<double>& g = global_multipoles.mpole_global;
  EnergyGradient& eg = energy_gradient;
  for (int i = 1; i <= n; ++i) {
    const double w[3] = {0.5 * (id.induced_d(1, i) + id.induced_p(1, i)), 0.5 * (id.induced_d(2, i) + id.induced_p(2, i)),
                         0.5 * (id.induced_d(3, i) + id.induced_p(3, i))};
    double tp[3];
    mpole_kernel::cross(&g(2, i), w, tp);
    for (double& t : tp) t *= sigma;
    double gx[3], gy[3], gz[3];
    resolve(i, kZero, tp, gx, gy, gz, eg.gradient_mpole, eg.gradient_polar);
  }
}

namespace {

bool vacuum_boundary() { return ewald_settings.ewald_boundary.substr(0, 6) == "VACUUM"; }

// Sums of the boundary term: M = sum (d + c r), the dipoles K = sum d, the
// charge moment L = sum c r, U and Y the sums of the two induced sets.
struct BoundarySums {
  double m[3] = {}, k[3] = {}, l[3] = {}, u[3] = {}, y[3] = {};
  double kappa = 0.0;
  BoundarySums(bool second) {
    const int n = mpole_sites.mpole_count;
    const Array2<double>& g = global_multipoles.mpole_global;
    const InducedDipoles& id = induced_dipoles;
    const bool has_u = id.induced_d.allocated() && id.induced_d.size2() >= n;
    const bool has_v = second && id.induced_p.allocated() && id.induced_p.size2() >= n;
    for (int i = 1; i <= n; ++i) {
      const int a = mpole_sites.mpole_atom(i);
      const double pos[3] = {atom_table.x(a), atom_table.y(a), atom_table.z(a)};
      for (int j = 0; j < 3; ++j) {
        k[j] += g(2 + j, i);
        l[j] += g(1, i) * pos[j];
        if (has_u) u[j] += id.induced_d(1 + j, i);
        if (has_v) y[j] += id.induced_p(1 + j, i);
      }
    }
    for (int j = 0; j < 3; ++j) m[j] = k[j] + l[j];
    const double f = charge_settings.electric / charge_settings.dielectric;
    kappa = f * 2.0943951023931953 / periodic_box.box_volume;
  }
};

}  // namespace

void ewald_boundary_energy() {
  if (!vacuum_boundary()) return;
  const BoundarySums b(false);
  energy_components.energy_mpole += b.kappa * mpole_kernel::dot(b.m, b.m);
  energy_components.energy_polar += b.kappa * mpole_kernel::dot(b.m, b.u);
}

void ewald_boundary_gradient(SiteTorqueResolver resolve) {
  if (!vacuum_boundary()) return;
  using mpole_kernel::dot;
  const BoundarySums b(true);
  const double kappa = b.kappa;
  energy_components.energy_mpole += kappa * dot(b.m, b.m);
  energy_components.energy_polar += kappa * dot(b.m, b.u);
  const int n = mpole_sites.mpole_count;
  const Array2<double>& g = global_multipoles.mpole_global;
  EnergyGradient& eg = energy_gradient;
  double nsum[3], e1[3], e2[3];
  for (int j = 0; j < 3; ++j) {
    nsum[j] = b.u[j] + b.y[j];
    e1[j] = -2.0 * kappa * b.m[j];
    e2[j] = -kappa * nsum[j];
  }
  for (int i = 1; i <= n; ++i) {
    const int a = mpole_sites.mpole_atom(i);
    for (int j = 0; j < 3; ++j) {
      eg.gradient_mpole(1 + j, a) += 2.0 * kappa * g(1, i) * b.m[j];
      eg.gradient_polar(1 + j, a) += kappa * g(1, i) * nsum[j];
    }
  }
  for (int i = 1; i <= n; ++i) {
    double tm[3], tp[3], gx[3], gy[3], gz[3];
    mpole_kernel::cross(&g(2, i), e1, tm);
    mpole_kernel::cross(&g(2, i), e2, tp);
    resolve(i, tm, tp, gx, gy, gz, eg.gradient_mpole, eg.gradient_polar);
  }
  double kk[3];
  for (int j = 0; j < 3; ++j) kk[j] = b.k[j] + nsum[j];
  const double half_n[3] = {0.5 * nsum[0], 0.5 * nsum[1], 0.5 * nsum[2]};
  double kn[3];
  for (int j = 0; j < 3; ++j) kn[j] = b.k[j] + half_n[j];
  double kappa0 = kappa * (dot(b.k, kk) + dot(b.u, b.y) + dot(b.l, b.l) + 2.0 * dot(b.l, kn));
  if (polar_solver_settings.polarization_type == "DIRECT") kappa0 += kappa * dot(b.u, b.y);
  for (int bcol = 0; bcol < 3; ++bcol)
    for (int arow = 0; arow < 3; ++arow)
      eg.virial(arow + 1, bcol + 1) += 2.0 * kappa * (b.l[arow] * b.l[bcol] + b.l[bcol] * kn[bcol]) +
                                       (arow == bcol ? kappa0 : 0.0);
}

void ereal0c() { ereal0_with(false, 1); }
void ereal0d() { ereal0_with(true, openmp_settings.thread_count); }

}  // namespace varnos
