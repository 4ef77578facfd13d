#include "solvation/generalized_born.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "electrostatics/charge_pairs.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "forcefield/solvation_tables.h"
#include "frame/vector_clones.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/pair_block_sums.h"
#include "system/pair_layer.h"
#include "system/smoothing.h"
#include "frame/vector_exp.h"

namespace varnos {

namespace {

constexpr double kInvSqrtPi = 0.5641895835477563;
// 1 - 1/78.3: the fraction of the Coulomb energy a charge loses in water.
constexpr double kWaterScreening = 0.9872286079182631;
// Pairs worth one thread: each costs an exponential and two square roots.
constexpr double kPairsPerThread = 2000.0;

// The form of the pair term: smoothed, smoothed under a deformation (erf
// damping), and the cut-off variant, whose shift at the middle of the taper
// range is, in the far form, the same for every pair (see GbConstants).
enum class Form { smooth, damped, cutoff, cutoff_far };

// What a pair needs of the variant in force.
struct GbConstants {
  double fs = 0.0;  // -electric (1 - 1/78.3)
  // Smoothed: the erf damping when a deformation is in force.
  bool damped = false;
  double delta = 0.0, Q = 0.0;
  // Cut-off: squared cut-off and taper start, the squared shift distance,
  // the taper and the charge-shift polynomials.
  double rc2 = 0.0, rt2 = 0.0, s2 = 0.0;
  double c[6] = {}, f[8] = {};
  // Cut-off: whether the shift distance lies so far out (no cut-off in
  // practice) that exp(-s2 / (4 B)) reaches the floor of vector_exp for
  // every pair (B at most max(1, largest radius^2)), so that
  // B exp(-s2 / (4 B)) + s2 is s2 to the last bit and the shifted energy of
  // every pair is w (1/f - inv_shift).
  bool far_shift = false;
  double inv_shift = 0.0;
};

GbConstants constants(bool smooth) {
  GbConstants k;
  k.fs = -kWaterScreening * charge_settings.electric;
  if (smooth) {
    const PotentialSmoothing& p = potential_smoothing;
    k.damped = p.deform > 0.0;
    k.delta = p.deform;
    k.Q = 0.5 / std::sqrt(p.diffuse_charge);
    return k;
  }
  cuttaper("CHARGE");
  const CutoffState& s = cutoff_state;
  k.rc2 = s.current_cutoff_squared;
  k.rt2 = s.current_taper_start_squared;
  const double mid = 0.5 * (s.current_cutoff + s.current_taper_start);
  k.s2 = mid * mid;
  for (int j = 0; j < 6; ++j) k.c[j] = s.taper_coefficients(j + 1);
  for (int j = 0; j < 8; ++j) k.f[j] = s.charge_shift_coefficients(j + 1);
  double largest = 1.0;
  const Array1<double>& R = born_radii.born_radius;
  for (int a = 1; a <= R.size(); ++a) largest = std::max(largest, R(a) * R(a));
  k.far_shift = -0.25 * k.s2 / largest <= -708.0;
  k.inv_shift = 1.0 / std::sqrt(k.s2);
  return k;
}

// The taper T and the charge-shift polynomial P7 at distance r, with their
// first and second derivatives.
struct Polynomials {
  double T, T1, T2, P, P1, P2;
};
[[gnu::always_inline]] inline Polynomials polynomials(const GbConstants& k, double r) {
  const double* c = k.c;
  const double* f = k.f;
  Polynomials p;
  p.T = c[0] + r * (c[1] + r * (c[2] + r * (c[3] + r * (c[4] + r * c[5]))));
  p.T1 = c[1] + r * (2.0 * c[2] + r * (3.0 * c[3] + r * (4.0 * c[4] + r * 5.0 * c[5])));
  p.T2 = 2.0 * c[2] + r * (6.0 * c[3] + r * (12.0 * c[4] + r * 20.0 * c[5]));
  p.P = f[0] + r * (f[1] + r * (f[2] + r * (f[3] + r * (f[4] + r * (f[5] + r * (f[6] + r * f[7]))))));
  p.P1 = f[1] + r * (2.0 * f[2] + r * (3.0 * f[3] + r * (4.0 * f[4] + r * (5.0 * f[5] + r * (6.0 * f[6] + r * 7.0 * f[7])))));
  p.P2 = 2.0 * f[2] + r * (6.0 * f[3] + r * (12.0 * f[4] + r * (20.0 * f[5] + r * (30.0 * f[6] + r * 42.0 * f[7]))));
  return p;
}

// Energy of a cut-off pair shifted to zero at the middle of the taper range.
template <Form F>
[[gnu::always_inline]] inline double shifted(const GbConstants& k, double w, double f, double B) {
  if (F == Form::cutoff_far) return w * (1.0 / f - k.inv_shift);
  return w * (1.0 / f - 1.0 / std::sqrt(B * vector_exp(-0.25 * k.s2 / B) + k.s2));
}

// Energy e of a pair at squared distance r2 with B = R_a R_b and w = fs q q',
// with (Grad) its distance derivative G and its derivative D over B.
struct PairTerms {
  double e = 0.0, G = 0.0, D = 0.0;
};
template <Form F, bool Grad>
[[gnu::always_inline]] inline PairTerms pair_terms(const GbConstants& k, double r2, double B, double w) {
  const double r = std::sqrt(r2);
  const double x = vector_exp(-0.25 * r2 / B);
  const double f2 = r2 + B * x, f = std::sqrt(f2);
  const double e0 = w / f;
  PairTerms p;
  if (Grad) {
    p.G = -e0 * r * (1.0 - 0.25 * x) / f2;
    p.D = -e0 * (0.5 + 0.125 * r2 / B) * x / f2;
  }
  if (F == Form::smooth) {
    p.e = e0;
  } else if (F == Form::damped) {
    // e0 erf(f H), H the inverse width of the smeared charges.
    const double P = vector_exp(-0.006 * B / k.delta);
    const double H = k.Q / std::sqrt(k.delta + 0.15 * B * P);
    const double y = f * H;
    const double Er = std::erf(y);
    if (Grad) {
      const double Wt = H * kInvSqrtPi * vector_exp(-y * y);
      const double HQ = H / k.Q;
      p.D = p.D * Er + ((0.25 * r2 / B + 1.0) * x / f - (0.15 - 0.0009 * B / k.delta) * f * P * HQ * HQ) * e0 * Wt;
      p.G = p.G * Er + (2.0 * r - 0.5 * x * r) / f * e0 * Wt;
    }
    p.e = e0 * Er;
  } else {
    // The shift does not enter D: it is taken as independent of the radii.
    p.e = shifted<F>(k, w, f, B);
    if (F == Form::cutoff && r2 > k.rt2) {
      const Polynomials t = polynomials(k, r);
      if (Grad) {
        p.G = p.G * t.T + t.T1 * p.e + w * t.P1;
        p.D = p.D * t.T;
      }
      p.e = p.e * t.T + w * t.P;
    }
  }
  return p;
}

// First and second distance derivatives of a pair energy at fixed radii.
template <Form F>
[[gnu::always_inline]] inline void pair_second(const GbConstants& k, double r2, double B, double v, double& de,
                                               double& d2e) {
  const double r = std::sqrt(r2);
  const double x = vector_exp(-0.25 * r2 / B);
  const double f2 = r2 + B * x, f = std::sqrt(f2);
  const double h1 = (1.0 - 0.25 * x) * r / f;
  const double h2 = (0.125 * x * r2 / B - h1 * h1) / f + h1 / r;
  de = -v * h1 / f2;
  d2e = -(v / f2) * (h2 - 2.0 * h1 * h1 / f);
  if (F == Form::damped) {
    const double P = vector_exp(-0.006 * B / k.delta);
    const double H = k.Q / std::sqrt(k.delta + 0.15 * B * P);
    const double y = f * H;
    const double Er = std::erf(y);
    const double M = H * kInvSqrtPi * vector_exp(-y * y);
    d2e = d2e * Er + 2.0 * v * (h2 / f - 2.0 * h1 * h1 * (1.0 / f2 + H * H)) * M;
    de = de * (Er - 2.0 * f * M);
  } else if (F == Form::cutoff && r2 > k.rt2) {
    const double es = shifted<F>(k, v, f, B);
    const Polynomials t = polynomials(k, r);
    d2e = 2.0 * de * t.T1 + t.T2 * es + v * t.P2 + d2e * t.T;
    de = v * t.P1 + t.T * de + es * t.T1;
  }
}

// The inputs and values of the pairs of one block: B = R_a R_b, w = fs q q'
// and the group weight wg in; energy e, gradient factor gr, derivative over
// B D and, with the diagonal, the Hessian factors g1 and g2 out.
struct BlockValues {
  static constexpr int N = pairs::kPairBlock;
  double B[N], w[N], wg[N], e[N], gr[N], D[N], g1[N], g2[N];
};

template <Form F, bool Grad, bool Diag>
[[gnu::always_inline]] inline void block_kernel(const GbConstants& c, int n, const double* r2, BlockValues& v) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const PairTerms p = pair_terms<F, Grad>(c, r2[j], v.B[j], v.w[j]);
    const double r = std::sqrt(r2[j]);
    const double wg = v.wg[j];
    v.e[j] = p.e * wg;
    v.gr[j] = p.G / r * wg;
    v.D[j] = p.D * wg;
    if (Diag) {
      double de, d2e;
      pair_second<F>(c, r2[j], v.B[j], v.w[j], de, d2e);
      v.g1[j] = de / r;
      v.g2[j] = (d2e - v.g1[j]) / r2[j];
    }
  }
}

template <Form F>
[[gnu::always_inline]] inline void block_kernel(bool grad, bool diag, const GbConstants& c, int n, const double* r2,
                                                BlockValues& v) {
  if (diag)
    grad ? block_kernel<F, true, true>(c, n, r2, v) : block_kernel<F, false, true>(c, n, r2, v);
  else
    grad ? block_kernel<F, true, false>(c, n, r2, v) : block_kernel<F, false, false>(c, n, r2, v);
}

// The values of the first n pairs of a block at squared distances r2.
// Compiled also for AVX2 and AVX-512 and chosen at load time: the lanes are
// independent and the vector units do the same IEEE operations (no fused
// multiply-adds, see the build), so the values are the same bits at any
// vector width.
[[VARNOS_WIDE_CLONES]] void block_values(Form f, bool grad, bool diag, const GbConstants& c, int n, const double* r2,
                                         BlockValues& v) {
  switch (f) {
    case Form::smooth:
      block_kernel<Form::smooth>(grad, diag, c, n, r2, v);
      break;
    case Form::damped:
      block_kernel<Form::damped>(grad, diag, c, n, r2, v);
      break;
    case Form::cutoff:
      block_kernel<Form::cutoff>(grad, diag, c, n, r2, v);
      break;
    case Form::cutoff_far:
      block_kernel<Form::cutoff_far>(grad, diag, c, n, r2, v);
      break;
  }
}

// Per-thread dE/dR sums, kept between calls.
struct GbWork {
  std::vector<std::vector<double>> born;
  std::vector<double*> born_rows;
};
GbWork gb_work;

// The pairs of one charged atom with the charged atoms after it, in blocks
// of the pair layer: the pair terms as a vector loop, then their radius
// derivatives and the block sums.  F: smooth, damped or cutoff (the far
// form taken for a block with no pair beyond the taper start).
template <Form F, bool Grad, bool Diag>
struct GbPair {
  const GbConstants* k;
  const double* q;      // charge by atom
  const double* R;      // Born radius by atom
  const bool* act;      // activity by atom
  const int* molecule;  // molecule by atom
  double* const* born;  // dE/dR by atom: of each block of the walk, or [0] the shared one
  bool blocked;

  struct Outer {
    int i;
    double qi, Ri;
    bool active;
  };
  Outer outer(int i) const { return {i, q[i], R[i], act[i]}; }
  bool active(const Outer& o) const { return o.active; }

  void block(const Outer& o, const pairs::PairBlock& b, pairs::PairSums& s) const {
    BlockValues v;
    const int n = b.count;
    const GbConstants& c = *k;
    bool tapered = false;
    for (int j = 0; j < n; ++j) {
      // A pair beyond the cut-off or with a radius of 0 (no defined pair
      // term) adds nothing: charge product 0 at a harmless B.
      const int a = b.k[j];
      const double B = o.Ri * R[a];
      const bool in = B > 0.0 && (F != Form::cutoff || b.r2[j] <= c.rc2);
      v.B[j] = in ? B : 1.0;
      v.w[j] = in ? c.fs * o.qi * q[a] : 0.0;
      v.wg[j] = b.weight[j];
      tapered |= b.r2[j] > c.rt2;
    }
    const Form form = F == Form::cutoff && c.far_shift && !tapered ? Form::cutoff_far : F;
    block_values(form, Grad, Diag, c, n, b.r2, v);
    // The radius derivatives in the pass of the sums; the diagonal is
    // formed only without groups (rows ignore group weights).
    double* bd = Grad ? born[blocked ? pairs::current_row_block : 0] : nullptr;
    const auto born_terms = [&](int j, int a) {
      if (!Grad) return;
      bd[o.i] += R[a] * v.D[j];
      bd[a] += o.Ri * v.D[j];
    };
    pairs::add_block_sums<Grad, Diag>(o.i, molecule[o.i], molecule, b, v.e, v.gr, v.g1, v.g2, s, act, born_terms);
  }
};

// Each charged site with itself: half its pair energy at r = 0, and its
// radius derivative (not halved: that of the halved energy over R_a).
template <Form F, bool Grad>
void self_pairs(const GbConstants& k, const double* R, double& energy) {
  const ChargeSites& cs = charge_sites;
  const bool groups = atom_groups.use_groups;
  for (int s = 1; s <= cs.charge_count; ++s) {
    const int a = cs.charge_atom(s);
    double wg = 1.0;
    if (groups) {
      bool proceed;
      groupweight(proceed, wg, a, a);
      if (!proceed) continue;
    }
    if (!active_atoms.atom_active(a)) continue;
    const double B = R[a] * R[a];
    if (!(B > 0.0)) continue;
    const double q = cs.charge_value(s);
    const PairTerms p = pair_terms<F, Grad>(k, 0.0, B, k.fs * q * q);
    energy += 0.5 * p.e * wg;
    if (Grad) born_radii.born_deriv(a) += R[a] * p.D * wg;
  }
}

// The sums of one variant with the constants k over the charged sites: each
// site with itself, then every pair once on the given threads.
template <Form F, bool Grad, bool Diag>
void run_pairs(const GbConstants& k, Array1<double>* diag, bool self_and_energy) {
  const ChargeSites& cs = charge_sites;
  if (cs.charge_count == 0) return;
  const int n = atom_table.atom_count;
  GbWork& w = gb_work;
  chg::load_charge_tables();
  chg::ChargeWork& cw = chg::charge_work();
  const double* R = born_radii.born_radius.data() - 1;
  double energy = 0.0;
  if (self_and_energy) self_pairs<F, Grad>(k, R, energy);

  // The charged atoms at their own positions; every pair counts (no
  // exclusions), and the diagonal, like the rows, takes no group weights.
  pairs::SiteSet sites = chg::charge_site_set(false, false);
  sites.exclusions = false;
  if (Diag) sites.use_groups = false;
  const double m = sites.count;
  const int threads = pairs::threads_for(0.5 * m * (m - 1), chg::charge_thread_count(), kPairsPerThread);
  pairs::PairSums sums;
  if (Grad) sums.grad = energy_gradient.gradient_solv.data();
  if (Diag) sums.diag = diag->data();
  // The walk's fixed blocks, each with radius derivatives of its own.
  pairs::plan_walk(sites.count - 1, n, cw.pairs, sums);
  const int parts = cw.pairs.plan.count();
  if (Grad) {
    w.born.resize(parts);
    w.born_rows.assign(parts, nullptr);
    if (parts > 1) {
      for (int t = 0; t < parts; ++t) {
        w.born[t].assign(n + 1, 0.0);
        w.born_rows[t] = w.born[t].data();
      }
    } else {
      w.born_rows[0] = born_radii.born_deriv.data() - 1;
    }
  }
  const GbPair<F, Grad, Diag> pair{
      &k, cw.charge.data() - 1, R, sites.active, molecules.atom_molecule.data() - 1, w.born_rows.data(), parts > 1};
  pairs::direct_block_driver(sites, pair, threads, cw.pairs, sums);

  if (Grad && parts > 1) {
    Array1<double>& bd = born_radii.born_deriv;
    for (int a = 1; a <= n; ++a) {
      double sum = bd(a);
      for (int t = 0; t < parts; ++t) sum += w.born[t][a];
      bd(a) = sum;
    }
  }
  if (!self_and_energy) return;
  energy_components.energy_solv += energy + sums.energy;
  if (!Grad) return;
  energy_components.energy_intermolecular += sums.inter;
  sums.add_virial_to(energy_gradient.virial);
}

// The form of the variant in force.
Form form_of(bool smooth, const GbConstants& k) {
  return smooth ? (k.damped ? Form::damped : Form::smooth) : Form::cutoff;
}

// The pair sum of a variant: energy (and with Grad the gradient terms, with
// Diag the Hessian diagonal into diag) added to the solvation outputs.
template <bool Smooth, bool Grad, bool Diag>
void gb_pairs(Array1<double>* diag, bool self_and_energy) {
  const GbConstants k = constants(Smooth);
  switch (form_of(Smooth, k)) {
    case Form::damped:
      run_pairs<Form::damped, Grad, Diag>(k, diag, self_and_energy);
      break;
    case Form::smooth:
      run_pairs<Form::smooth, Grad, Diag>(k, diag, self_and_energy);
      break;
    default:
      run_pairs<Form::cutoff, Grad, Diag>(k, diag, self_and_energy);
  }
}

// The Hessian rows of atom i (its charged site si) against every other
// charged atom.
template <Form F>
void rows_of(const GbConstants& k, int i, int si) {
  const ChargeSites& cs = charge_sites;
  const AtomTable& at = atom_table;
  const Array1<double>& R = born_radii.born_radius;
  HessianRows& h = hessian_rows;
  Array2<double>* rows[3] = {&h.hessian_x, &h.hessian_y, &h.hessian_z};
  const double qi = cs.charge_value(si);
  for (int s = 1; s <= cs.charge_count; ++s) {
    const int b = cs.charge_atom(s);
    if (b == i) continue;
    const double d[3] = {at.x(i) - at.x(b), at.y(i) - at.y(b), at.z(i) - at.z(b)};
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (F == Form::cutoff && r2 > k.rc2) continue;
    const double B = R(i) * R(b);
    if (!(B > 0.0)) continue;
    double de, d2e;
    pair_second<F>(k, r2, B, k.fs * qi * cs.charge_value(s), de, d2e);
    const double g1 = de / std::sqrt(r2), g2 = (d2e - g1) / r2;
    for (int p = 0; p < 3; ++p) {
      Array2<double>& row = *rows[p];
      for (int c = 0; c < 3; ++c) {
        const double v = d[p] * d[c] * g2 + (p == c ? g1 : 0.0);
        row(c + 1, i) += v;
        row(c + 1, b) -= v;
      }
    }
  }
}

template <bool Smooth>
void gb_rows(int i) {
  const ChargeSites& cs = charge_sites;
  int si = 0;
  for (int s = 1; s <= cs.charge_count && si == 0; ++s)
    if (cs.charge_atom(s) == i) si = s;
  if (si == 0) return;
  const GbConstants k = constants(Smooth);
  switch (form_of(Smooth, k)) {
    case Form::damped:
      rows_of<Form::damped>(k, i, si);
      break;
    case Form::smooth:
      rows_of<Form::smooth>(k, i, si);
      break;
    default:
      rows_of<Form::cutoff>(k, i, si);
  }
}

}  // namespace

void egbsmooth() { gb_pairs<true, false, false>(nullptr, true); }
void egbcut() { gb_pairs<false, false, false>(nullptr, true); }
void egbsmooth1() { gb_pairs<true, true, false>(nullptr, true); }
void egbcut1() { gb_pairs<false, true, false>(nullptr, true); }
void egbsmooth2(int i) { gb_rows<true>(i); }
void egbcut2(int i) { gb_rows<false>(i); }

void egb_energy() { potential_smoothing.use_smoothing ? egbsmooth() : egbcut(); }
void egb_gradient() { potential_smoothing.use_smoothing ? egbsmooth1() : egbcut1(); }
void egb_rows(int i) { potential_smoothing.use_smoothing ? egbsmooth2(i) : egbcut2(i); }

void egb_diagonal(Array1<double>& diag) {
  if (potential_smoothing.use_smoothing)
    gb_pairs<true, false, true>(&diag, false);
  else
    gb_pairs<false, false, true>(&diag, false);
}

void egb_gradient_diagonal(Array1<double>& diag) {
  // Group weights scale the gradient but not the rows: two passes then.
  if (atom_groups.use_groups) {
    egb_gradient();
    egb_diagonal(diag);
  } else if (potential_smoothing.use_smoothing) {
    gb_pairs<true, true, true>(&diag, true);
  } else {
    gb_pairs<false, true, true>(&diag, true);
  }
}

}  // namespace varnos
