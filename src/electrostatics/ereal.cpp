#include "electrostatics/ereal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "electrostatics/empole.h"
#include "electrostatics/mpole_pair_kernel.h"
#include "electrostatics/mpole_pair_walk.h"
#include "electrostatics/thole_damping.h"
#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "ewald/ewald_setup.h"
#include "forcefield/mpole_frames.h"
#include "frame/run_control.h"
#include "frame/special_functions.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/row_blocks.h"
#include "system/topology.h"

namespace varnos {

void add_symmetric(const double v[6], Fixed2<double, 3, 3>& vir) {
  vir(1, 1) += v[0];
  vir(2, 2) += v[1];
  vir(3, 3) += v[2];
  vir(2, 1) += v[3];
  vir(1, 2) += v[3];
  vir(3, 1) += v[4];
  vir(1, 3) += v[4];
  vir(3, 2) += v[5];
  vir(2, 3) += v[5];
}

namespace {

// What every pair of one call reads.
struct Context {
  int sites = 0;
  const int* atom = nullptr;  // by site
  const int* molecule = nullptr;
  double f = 0.0, alpha = 0.0, cut2 = 0.0;
  bool mutual = true;          // induced-induced terms in the polarisation force
  MpolePartWeights w;          // parts left out entirely have weight 0
  std::vector<SiteMoments> s;  // by site, index 0 unused
  SiteTorqueResolver resolve = nullptr;
  // By site: a "Z-Only" frame, whose resolution draws its x axis from the
  // program's random stream, resolved pair by pair as before.
  std::vector<char> per_pair;

  explicit Context(bool with_second_set) {
    const MpoleSites& ms = mpole_sites;
    sites = ms.mpole_count;
    atom = ms.mpole_atom.data() - 1;
    molecule = molecules.atom_molecule.allocated() ? molecules.atom_molecule.data() - 1 : nullptr;
    f = mpole_conversion();
    alpha = ewald_settings.ewald_alpha;
    mutual = polar_solver_settings.polarization_type != "DIRECT";
    w = mpole_part_weights();
    s = mpole_site_moments();
    bool any = false;
    for (int k = 1; k <= sites; ++k) {
      const SiteMoments& m = s[static_cast<std::size_t>(k)];
      for (int c = 0; c < 3; ++c) any = any || m.u[c] != 0.0 || (with_second_set && m.v[c] != 0.0);
    }
    // Without induced dipoles every polarisation term is zero.
    if (!any) w.polar = 0.0;
    per_pair.assign(static_cast<std::size_t>(sites) + 1, 0);
    for (int k = 1; k <= sites; ++k) per_pair[static_cast<std::size_t>(k)] = ms.mpole_frame(k) == "Z-Only";
  }
  bool same_molecule(int a, int b) const { return molecule != nullptr && molecule[a] == molecule[b]; }
};

// Sums of one thread.
struct Sums {
  double em = 0.0, ep = 0.0, intra = 0.0;
  double vir[6] = {};     // xx, yy, zz, yx, zx, zy
  Array2<double> gm, gp;  // (3, atom) with the gradient forms
  // The torques of the permanent and polarisation forces summed by site, 3
  // per site, site 1 first; resolved once per site after the pairs.
  std::vector<double> tm, tp;

  // Zero gradients of n atoms and zero torques of the given sites.
  void start_gradient(int n, int sites) {
    gm.allocate(1, 3, 1, n);
    gp.allocate(1, 3, 1, n);
    gm.fill(0.0);
    gp.fill(0.0);
    tm.assign(3 * static_cast<std::size_t>(sites), 0.0);
    tp.assign(3 * static_cast<std::size_t>(sites), 0.0);
  }
  // The torques tm, tp on site s: summed, or resolved at once for a site of
  // per_pair (its frame contributions into the virial).
  void add_torque(const Context& c, int s, const double m[3], const double p[3]) {
    if (c.per_pair[static_cast<std::size_t>(s)]) {
      FrameAtomGradients f;
      c.resolve(s, m, p, f, gm.data(), gp.data());
      add_frame_virial(s, f, vir);
      return;
    }
    double* a = tm.data() + 3L * (s - 1);
    double* b = tp.data() + 3L * (s - 1);
    for (int j = 0; j < 3; ++j) {
      a[j] += m[j];
      b[j] += p[j];
    }
  }
};

struct PairScales {
  double m = 1.0, p = 1.0, d = 1.0, u = 1.0;
};

// Listed pairs of a block of sites of the neighbour-list form (a block pays
// for waking a thread and for its sums), and the pairs that pay for clearing
// and merging one value of a block's sums (a pair's work is many times a
// value's).
constexpr double kListPairsPerBlock = 1000.0;
constexpr double kPairsPerSummedValue = 0.25;

constexpr double kZero[3] = {0.0, 0.0, 0.0};

// Ewald-screened radial factors B0 = erfc(alpha r)/r and, for j = 1..5,
// Bj = ((2j - 1) B(j-1) + (2 alpha^2)^j exp(-alpha^2 r^2) / (alpha sqrt(pi))) / r^2,
// the exponential part 0 for alpha <= 0 (the bare factors); erfc(alpha r)
// and exp(-alpha^2 r^2) from one exponential.
void ewald_radial_factors(double r, double r2, double alpha, double bb[6]) {
  const double ri2 = 1.0 / r2;
  double erfc_value, e;
  erfc_and_exp_minus_square(alpha * r, erfc_value, e);
  bb[0] = erfc_value / r;
  const double a2 = 2.0 * alpha * alpha;
  double p = alpha > 0.0 ? 1.0 / (alpha * 1.772453850905516) : 0.0;
  for (int j = 1; j < 6; ++j) {
    p *= a2;
    bb[j] = ((2 * j - 1) * bb[j - 1] + p * e) * ri2;
  }
}

// One site pair: i and k sites, r from i's atom to k's atom (imaged), weight
// 1 or 0.5 (a site with its own image).  The screened interaction counts in
// full; the part of the bare one that the scale factors and the Thole
// damping remove is taken away again.
template <bool Grad>
void ewald_pair(const Context& c, int i, int k, const double r[3], double r2, const PairScales& sc, double weight,
                Sums& sums) {
  const SiteMoments& a = c.s[static_cast<std::size_t>(i)];
  const SiteMoments& b = c.s[static_cast<std::size_t>(k)];
  const double rr = std::sqrt(r2);
  double bare[6], screened[6];
  bare_radial(r2, bare);
  ewald_radial_factors(rr, r2, c.alpha, screened);
  const int ii = c.atom[i], kk = c.atom[k];
  const bool intra = c.same_molecule(ii, kk);
  const double fw = c.f * weight;
  PairTerms pm, pm_bare, pp, pp_bare, pp_damped, intra_m, intra_p;
  if (c.w.mpole != 0.0) {
    permanent_pair<Grad>(a, b, r, screened, fw, pm);
    if (sc.m != 1.0) permanent_pair<Grad>(a, b, r, bare, -fw * (1.0 - sc.m), pm_bare);
    if (intra) permanent_pair<false>(a, b, r, bare, fw * sc.m, intra_m);
  }
  if (c.w.polar != 0.0) {
    const PolarSites& ps = polar_sites;
    const TholeFactors th =
        thole_damping(rr, ps.polar_alpha_root6(i), ps.polar_alpha_root6(k), ps.polar_damp(i), ps.polar_damp(k));
    const TholeFactors none;
    const PolarScaleFactors unit{1.0, 1.0, 1.0, c.mutual};
    const PolarScaleFactors scaled{sc.p, sc.d, sc.u, c.mutual};
    polar_pair<Grad>(a, b, r, r2, screened, none, unit, fw, pp);
    // The bare remainder vanishes for an undamped pair with unit factors.
    if (th.s3 * sc.p != 1.0 || (Grad && (th.s3 * sc.d != 1.0 || (c.mutual && th.s3 * sc.u != 1.0)))) {
      polar_pair<Grad>(a, b, r, r2, bare, none, unit, -fw, pp_bare);
      polar_pair<Grad>(a, b, r, r2, bare, th, scaled, fw, pp_damped);
      intra_p.energy = pp_damped.energy;
    } else if (intra) {
      polar_pair<false>(a, b, r, r2, bare, th, scaled, fw, intra_p);
    }
  }
  sums.em += pm.energy + pm_bare.energy;
  sums.ep += pp.energy + pp_bare.energy + pp_damped.energy;
  if (intra) sums.intra += intra_m.energy + intra_p.energy;
  if constexpr (Grad) {
    double fm[3], fp[3], ti[3], tk[3], tpi[3], tpk[3];
    for (int j = 0; j < 3; ++j) {
      fm[j] = pm.force[j] + pm_bare.force[j];
      fp[j] = pp.force[j] + pp_bare.force[j] + pp_damped.force[j];
      ti[j] = pm.torque_i[j] + pm_bare.torque_i[j];
      tk[j] = pm.torque_k[j] + pm_bare.torque_k[j];
      tpi[j] = pp.torque_i[j] + pp_bare.torque_i[j] + pp_damped.torque_i[j];
      tpk[j] = pp.torque_k[j] + pp_bare.torque_k[j] + pp_damped.torque_k[j];
    }
    double* gm = sums.gm.data();
    double* gp = sums.gp.data();
    for (int j = 0; j < 3; ++j) {
      gm[3 * (ii - 1) + j] += fm[j];
      gp[3 * (ii - 1) + j] += fp[j];
      gm[3 * (kk - 1) + j] -= fm[j];
      gp[3 * (kk - 1) + j] -= fp[j];
    }
    sums.add_torque(c, i, ti, tpi);
    sums.add_torque(c, k, tk, tpk);
    // Virial: the pair force at the imaged separation; the torque forces at
    // the frame atoms' offsets from their site atoms come with the
    // resolution of the torques.
    const double g[3] = {fm[0] + fp[0], fm[1] + fp[1], fm[2] + fp[2]};
    const int row[6] = {0, 1, 2, 1, 2, 2}, col[6] = {0, 1, 2, 0, 0, 1};
    for (int q = 0; q < 6; ++q) sums.vir[q] -= r[row[q]] * g[col[q]];
  }
}

// The visitor of the pair walk: each pair into the sums of its thread.
template <bool Grad>
struct EwaldVisit {
  const Context& c;
  Sums& sums;
  void operator()(const MpolePair& p) const {
    ewald_pair<Grad>(c, p.i, p.k, p.r, p.r2, PairScales{p.m, p.p, p.d, p.u}, p.half, sums);
  }
};

// The summed torques of every site resolved in site order into the gradients
// of total, their frame contributions into its virial.
void resolve_torques(const Context& c, Sums& total) {
  for (int s = 1; s <= c.sites; ++s) {
    const double* m = total.tm.data() + 3L * (s - 1);
    const double* p = total.tp.data() + 3L * (s - 1);
    if (m[0] == 0.0 && m[1] == 0.0 && m[2] == 0.0 && p[0] == 0.0 && p[1] == 0.0 && p[2] == 0.0) continue;
    FrameAtomGradients f;
    c.resolve(s, m, p, f, total.gm.data(), total.gp.data());
    add_frame_virial(s, f, total.vir);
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
  add_symmetric(total.vir, g.virial);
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
  if (Grad) total.start_gradient(n, c.sites);
  if (!list) {
    MpolePairWalk walk(Grad, false, c.cut2);
    EwaldVisit<Grad> visit{c, total};
    walk.double_loop(visit);
    if (Grad) resolve_torques(c, total);
    add_to_outputs(total, Grad, intra_energy);
    return;
  }
  // Neighbour list in fixed blocks of sites (pairs::RowBlocks), set by the
  // rows' lengths alone: each block has its own scale arrays and sums, the
  // threads take the blocks in any order, and the sums are added in block
  // order after the loop, so that any number of threads gives the same bits.
  const NeighborLists& nl = neighbor_lists;
  pairs::RowBlocks plan;
  plan.plan(1, c.sites, pairs::dense_block_policy(kListPairsPerBlock, 6L * (n + c.sites), kPairsPerSummedValue),
            [&](int i) { return nl.mpole_list_count(i); });
  std::vector<Sums> part(static_cast<std::size_t>(plan.count()));
  plan.run(threads, [&](int b) {
    Sums& mine = part[static_cast<std::size_t>(b)];
    if (Grad) mine.start_gradient(n, c.sites);
    MpolePairWalk walk(Grad, false, c.cut2);
    EwaldVisit<Grad> visit{c, mine};
    for (int i = plan.begin(b); i < plan.end(b); ++i) walk.list_site(i, visit);
  });
  for (const Sums& p : part) {
    total.em += p.em;
    total.ep += p.ep;
    total.intra += p.intra;
    for (int q = 0; q < 6; ++q) total.vir[q] += p.vir[q];
    if (Grad && p.gm.allocated()) {
      double* gm = total.gm.data();
      double* gp = total.gp.data();
      const double* pm = p.gm.data();
      const double* pp = p.gp.data();
      for (long q = 0; q < 3L * n; ++q) {
        gm[q] += pm[q];
        gp[q] += pp[q];
      }
      for (std::size_t q = 0; q < p.tm.size(); ++q) {
        total.tm[q] += p.tm[q];
        total.tp[q] += p.tp[q];
      }
    }
  }
  if (Grad) resolve_torques(c, total);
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

void add_frame_virial(int site, const FrameAtomGradients& frame, double v[6]) {
  const MpoleSites& ms = mpole_sites;
  const AtomTable& at = atom_table;
  const int a = ms.mpole_atom(site);
  const int atoms[3] = {ms.mpole_xaxis(site), std::abs(ms.mpole_yaxis(site)), ms.mpole_zaxis(site)};
  const double* g[3] = {frame.x, frame.y, frame.z};
  for (int q = 0; q < 3; ++q) {
    const int f = atoms[q];
    if (f == 0) continue;
    const double d[3] = {at.x(f) - at.x(a), at.y(f) - at.y(a), at.z(f) - at.z(a)};
    v[0] += d[0] * g[q][0];
    v[1] += d[1] * g[q][1];
    v[2] += d[2] * g[q][2];
    v[3] += d[1] * g[q][0];
    v[4] += d[2] * g[q][0];
    v[5] += d[2] * g[q][1];
  }
}

void ewald_self_energy() {
  const int n = mpole_sites.mpole_count;
  const double f = charge_settings.electric / charge_settings.dielectric;
  const double alpha = ewald_settings.ewald_alpha;
  const double s = 2.0 * alpha * alpha;
  const double phi = -0.5641895835477563 * f * alpha;
  const Array2<double>& g = global_multipoles.mpole_global;
  const Array2<double>& u = induced_dipoles.induced_d;
  const MpolePartWeights w = mpole_part_weights();
  const bool polar = w.polar != 0.0 && u.allocated() && u.size2() >= n;
  double em = 0.0, ep = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double c = g(1, i);
    const double dd = g(2, i) * g(2, i) + g(3, i) * g(3, i) + g(4, i) * g(4, i);
    const double qq = g(5, i) * g(5, i) + g(9, i) * g(9, i) + g(13, i) * g(13, i) +
                      2.0 * (g(6, i) * g(6, i) + g(7, i) * g(7, i) + g(10, i) * g(10, i));
    em += phi * (c * c + s * (dd / 3.0 + 0.4 * s * qq));
    if (polar) ep += phi * (s / 3.0) * (g(2, i) * u(1, i) + g(3, i) * u(2, i) + g(4, i) * u(3, i));
  }
  if (w.mpole != 0.0) energy_components.energy_mpole += em;
  energy_components.energy_polar += ep;
}

void ewald_self_torque(SiteTorqueResolver resolve) {
  const int n = mpole_sites.mpole_count;
  const InducedDipoles& id = induced_dipoles;
  if (n == 0 || !id.induced_d.allocated() || !id.induced_p.allocated() || mpole_part_weights().polar == 0.0) return;
  const double f = charge_settings.electric / charge_settings.dielectric;
  const double alpha = ewald_settings.ewald_alpha;
  const double sigma = 0.752252778063675 * f * alpha * alpha * alpha;
  const Array2<double>& g = global_multipoles.mpole_global;
  EnergyGradient& eg = energy_gradient;
  double v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int i = 1; i <= n; ++i) {
    const double w[3] = {0.5 * (id.induced_d(1, i) + id.induced_p(1, i)),
                         0.5 * (id.induced_d(2, i) + id.induced_p(2, i)),
                         0.5 * (id.induced_d(3, i) + id.induced_p(3, i))};
    double tp[3];
    kernel::cross(&g(2, i), w, tp);
    for (double& t : tp) t *= sigma;
    FrameAtomGradients frame;
    resolve(i, kZero, tp, frame, eg.gradient_mpole.data(), eg.gradient_polar.data());
    add_frame_virial(i, frame, v);
  }
  add_symmetric(v, eg.virial);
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
  const MpolePartWeights w = mpole_part_weights();
  energy_components.energy_mpole += w.mpole * b.kappa * kernel::dot(b.m, b.m);
  energy_components.energy_polar += w.polar * b.kappa * kernel::dot(b.m, b.u);
}

void ewald_boundary_gradient(SiteTorqueResolver resolve) {
  if (!vacuum_boundary()) return;
  using kernel::dot;
  const BoundarySums b(true);
  const MpolePartWeights w = mpole_part_weights();
  const double km = w.mpole * b.kappa, kp = w.polar * b.kappa;
  energy_components.energy_mpole += km * dot(b.m, b.m);
  energy_components.energy_polar += kp * dot(b.m, b.u);
  const int n = mpole_sites.mpole_count;
  const Array2<double>& g = global_multipoles.mpole_global;
  EnergyGradient& eg = energy_gradient;
  double nsum[3], e1[3], e2[3];
  for (int j = 0; j < 3; ++j) {
    nsum[j] = b.u[j] + b.y[j];
    e1[j] = -2.0 * km * b.m[j];
    e2[j] = -kp * nsum[j];
  }
  for (int i = 1; i <= n; ++i) {
    const int a = mpole_sites.mpole_atom(i);
    for (int j = 0; j < 3; ++j) {
      eg.gradient_mpole(1 + j, a) += 2.0 * km * g(1, i) * b.m[j];
      eg.gradient_polar(1 + j, a) += kp * g(1, i) * nsum[j];
    }
  }
  // Virial: the charge moment L = sum c r and the volume 1/V of the
  // energies kappa M.M (permanent) and kappa M.N (the polarisation force
  // functional of both induced sets), and the frame atoms of the torques.
  double v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int i = 1; i <= n; ++i) {
    double tm[3], tp[3];
    kernel::cross(&g(2, i), e1, tm);
    kernel::cross(&g(2, i), e2, tp);
    FrameAtomGradients frame;
    resolve(i, tm, tp, frame, eg.gradient_mpole.data(), eg.gradient_polar.data());
    add_frame_virial(i, frame, v);
  }
  double diag = -km * dot(b.m, b.m) - kp * dot(b.m, nsum);
  // Mutual dipoles also interact through the boundary term, kappa U.Y,
  // whose only strain dependence is the volume.
  if (polar_solver_settings.polarization_type.substr(0, 6) == "MUTUAL") diag -= kp * dot(b.u, b.y);
  const int row[6] = {0, 1, 2, 1, 2, 2}, col[6] = {0, 1, 2, 0, 0, 1};
  for (int q = 0; q < 6; ++q) {
    const int x = row[q], y = col[q];
    v[q] += 2.0 * km * b.l[x] * b.m[y] + kp * b.l[x] * nsum[y] + (x == y ? diag : 0.0);
  }
  add_symmetric(v, eg.virial);
}

void ereal0c() { ereal0_with(false, 1); }
void ereal0d() { ereal0_with(true, openmp_settings.thread_count); }
void ereal1c(double& intra_energy) { ereal1_with(false, 1, torquepriv, intra_energy); }
void ereal1d(double& intra_energy) { ereal1_with(true, openmp_settings.thread_count, torquepriv, intra_energy); }

}  // namespace varnos
