// Smoothed charge-charge term while potential smoothing is on: every pair of
// charged sites at its plain Cartesian distance (no cut-off, images or
// virial), screened by the smoothing method in force:
//   DEM, GDA   F erf(b rho) / rho, the Coulomb energy of two Gaussian clouds
//              (b from the deformation, or from the two atoms' widths m2)
//   TOPHAT     F (3 w^2 - rho^2) / (2 w^3) inside the ball of radius w
//   STOPHAT    F / (rho + w)
// with rho = r + buffer, and the plain F / rho otherwise.  Coinciding sites
// take the analytic limits of the forms that are smooth there; otherwise
// (a buffer or a cusp at the origin) their energy alone.
//
// Energy and gradient run as one threaded pass over blocks of partners, the
// screening exponentials as vectors; the same pass forms the Hessian
// diagonal of the annealing's width equations.
#include <cmath>

#include "electrostatics/charge_pairs.h"
#include "electrostatics/charge_routines.h"
#include "frame/special_functions.h"
#include "system/smoothing.h"
#include "frame/vector_exp.h"

namespace varnos {

namespace {

constexpr double kSqrtPi = 1.772453850905516;
constexpr double kExponentFloor = -50.0;
// Pairs per thread worth a thread of the all-pairs pass.
constexpr double kPairsPerThread = 2000.0;

enum class Form { plain, dem, gda, tophat, stophat };

struct SmoothedForm {
  Form form = Form::plain;
  double beta = 0.0;  // DEM screening
  double a = 0.0;     // GDA: beta_ik = a / sqrt(m2(i) + m2(k))
  double w = 0.0;     // deform x diffuse_charge
  double buffer = 0.0;

  SmoothedForm() {
    const PotentialSmoothing& s = potential_smoothing;
    w = s.deform * s.diffuse_charge;
    buffer = charge_settings.chg_buffer;
    if (s.use_dem) {
      if (w > 0.0) {
        form = Form::dem;
        beta = 0.5 / std::sqrt(w);
      }
    } else if (s.use_gda) {
      form = Form::gda;
      a = std::sqrt(3.0 / (2.0 * s.diffuse_charge));
    } else if (s.use_tophat) {
      form = Form::tophat;
    } else if (s.use_stophat) {
      form = Form::stophat;
    }
  }
};

// The pair's form, screening b, rho and screening exponential (vectorisable).
struct PairScreen {
  Form form;
  double b, rho, ex;
};

[[gnu::always_inline]] inline PairScreen screen(const SmoothedForm& sf, double r2, double m2sum) {
  PairScreen p{sf.form, sf.beta, std::sqrt(r2) + sf.buffer, 0.0};
  if (p.form == Form::gda) {
    if (m2sum > 0.0)
      p.b = sf.a / std::sqrt(m2sum);
    else
      p.form = Form::plain;
  }
  if (p.form == Form::tophat && !(sf.w > p.rho)) p.form = Form::plain;
  const bool erf_form = p.form == Form::dem || p.form == Form::gda;
  const double t = -(p.b * p.b) * (p.rho * p.rho);
  const double keep = erf_form && t > kExponentFloor;
  p.ex = keep * vector_exp(keep != 0.0 ? t : 0.0);
  return p;
}

// Energy e, c = (1/r) de/dr and v = (d2e/dr2 - c) / r^2 of a pair with
// F = f qi qk s at the squared distance r2.
inline void pair_values(const SmoothedForm& sf, const PairScreen& p, double F, double r2, double& e, double& c,
                        double& v) {
  const double rho = p.rho, w = sf.w;
  const bool origin = r2 == 0.0;
  double de, d2e;
  switch (p.form) {
    case Form::dem:
    case Form::gda: {
      const double b = p.b;
      if (origin && rho == 0.0) {
        // Limits of F erf(b r) / r at r = 0.
        e = 2.0 * F * b / kSqrtPi;
        c = -4.0 * F * b * b * b / (3.0 * kSqrtPi);
        v = 8.0 * F * b * b * b * b * b / (5.0 * kSqrtPi);
        return;
      }
      // erf(x) rounds to 1 from x = 6 on (erfc(6) is below half an ulp of 1).
      const double x = b * rho;
      const double erfv = x >= 6.0 ? 1.0 : erf(x);
      const double T = 2.0 * F * b * p.ex / (kSqrtPi * rho);
      e = F * erfv / rho;
      de = -F * erfv / (rho * rho) + T;
      d2e = -2.0 * (de / rho + b * b * rho * T);
      break;
    }
    case Form::tophat:
      e = F * (3.0 * w * w - rho * rho) / (2.0 * w * w * w);
      de = -F * rho / (w * w * w);
      d2e = -F / (w * w * w);
      if (origin && rho == 0.0) {
        c = d2e;
        v = 0.0;
        return;
      }
      break;
    case Form::stophat:
      e = F / (rho + w);
      de = -F / ((rho + w) * (rho + w));
      d2e = -2.0 * de / (rho + w);
      break;
    case Form::plain:
    default:
      e = F / rho;
      de = -F / (rho * rho);
      d2e = -2.0 * de / rho;
      break;
  }
  if (origin) {
    // A cusp at the origin: the energy, and no direction for a force.
    c = 0.0;
    v = 0.0;
    return;
  }
  const double r = std::sqrt(r2);
  c = de / r;
  v = (d2e - c) / r2;
}

struct SmoothedOuter {
  int i, in, mol;
  double fi, m2i;
  bool active;
};

// The block functor of the all-pairs pass.  The diagonal of the pair block
// c I + v d d^T goes to each of the two atoms that forms its diagonal, as the
// rows of that atom include the pair: atom i unless the partner's neighbour
// atom is i, atom k unless the neighbour atom of i is k.
template <bool Grad, bool Diag>
struct SmoothedBlockPair {
  SmoothedForm sf;
  const double *q, *m2;
  const int *neighbor, *molecule;
  const bool* act;
  const unsigned char* receives;
  double f;

  SmoothedOuter outer(int i) const {
    return {i, neighbor[i], molecule[i], f * q[i], m2 != nullptr ? m2[i] : 0.0, act[i]};
  }
  bool active(const SmoothedOuter& o) const { return o.active; }

  void block(const SmoothedOuter& o, const pairs::PairBlock& b, pairs::PairSums& s) const {
    constexpr int B = pairs::kPairBlock;
    const int n = b.count;
    double m2sum[B], bb[B], rho[B], ex[B];
    Form form[B];
    for (int q = 0; q < n; ++q) m2sum[q] = m2 != nullptr ? o.m2i + m2[b.k[q]] : 0.0;
#pragma omp simd
    for (int q = 0; q < n; ++q) {
      const PairScreen p = screen(sf, b.r2[q], m2sum[q]);
      bb[q] = p.b;
      rho[q] = p.rho;
      ex[q] = p.ex;
      form[q] = p.form;
    }
    for (int q = 0; q < n; ++q) {
      const int k = b.k[q];
      const double F = o.fi * q_of(k) * b.factor[q];
      double e, c, v;
      pair_values(sf, PairScreen{form[q], bb[q], rho[q], ex[q]}, F, b.r2[q], e, c, v);
      const double weight = b.weight[q];
      e *= weight;
      c *= weight;
      v *= weight;
      s.energy += e;
      const double xr = b.xr[q], yr = b.yr[q], zr = b.zr[q];
      if constexpr (Grad) {
        const double dedx = c * xr, dedy = c * yr, dedz = c * zr;
        s.add(o.i, dedx, dedy, dedz);
        s.add(k, -dedx, -dedy, -dedz);
        if (o.mol != molecule[k]) s.inter += e;
      }
      if constexpr (Diag) {
        const double txx = v * xr * xr + c, tyy = v * yr * yr + c, tzz = v * zr * zr + c;
        auto add = [&](int atom) {
          double* d = s.diag + 3L * (atom - 1);
          d[0] += txx;
          d[1] += tyy;
          d[2] += tzz;
        };
        if (receives[o.i] && neighbor[k] != o.i) add(o.i);
        if (receives[k] && o.in != k) add(k);
      }
    }
  }
  double q_of(int k) const { return q[k]; }
};

template <bool Grad, bool Diag>
void run_pairs(bool write_energy, Array1<double>* diag) {
  if (write_energy) chg::clear_charge_outputs(Grad);
  const int nion = charge_sites.charge_count;
  if (nion == 0) return;
  chg::load_charge_tables();
  chg::ChargeWork& w = chg::charge_work();
  const int n = atom_table.atom_count;
  const pairs::SiteSet sites = chg::charge_site_set(false, false);
  const PotentialSmoothing& ps = potential_smoothing;
  SmoothedBlockPair<Grad, Diag> pair{SmoothedForm{},
                                     w.charge.data() - 1,
                                     nullptr,
                                     w.neighbor.data() - 1,
                                     molecules.atom_molecule.data() - 1,
                                     &active_atoms.atom_active(0),
                                     nullptr,
                                     chg::coulomb_factor()};
  if (pair.sf.form == Form::gda) pair.m2 = ps.m2.data() - 1;
  if (Diag) {
    w.receives.allocate(1, n);
    w.receives.fill(0);
    for (int s = 1; s <= nion; ++s) {
      const int i = sites.atom[s];
      w.receives(i) = sites.active[i] ? 1 : 0;
    }
    pair.receives = w.receives.data() - 1;
  }
  pairs::PairSums sums;
  if (Grad) sums.grad = energy_gradient.gradient_charge.data();
  if (Diag) sums.diag = diag->data();
  const double m = nion;
  const int threads = pairs::threads_for(0.5 * m * (m - 1), chg::charge_thread_count(), kPairsPerThread);
  pairs::direct_block_driver(sites, pair, threads, w.pairs, sums);
  if (write_energy) {
    energy_components.energy_charge = sums.energy;
    if (Grad) energy_components.energy_intermolecular += sums.inter;
  }
}

}  // namespace

void echarge0s() { run_pairs<false, false>(true, nullptr); }
void echarge1s() { run_pairs<true, false>(true, nullptr); }

void echarge_smoothed_pass(bool gradient, Array1<double>* diag) {
  if (gradient)
    run_pairs<true, true>(true, diag);
  else
    run_pairs<false, true>(false, diag);
}

// Rows of atom i: every other site whose neighbour atom is not i, at the
// plain distance; no active test.
template <class Sink>
void echarge2s_rows(int i, const Sink& sink) {
  const ChargeSites& cs = charge_sites;
  const int ii = chg::site_of_atom(i);
  if (ii == 0) return;
  const AtomTable& a = atom_table;
  const chg::RowExclusions scale(cs.charge_neighbor_atom(ii));
  const SmoothedForm sf;
  const double fi = chg::coulomb_factor() * cs.charge_value(ii);
  const bool gda = sf.form == Form::gda;
  for (int kk = 1; kk <= cs.charge_count; ++kk) {
    const int k = cs.charge_atom(kk), kn = cs.charge_neighbor_atom(kk);
    bool keep;
    const double weight = chg::pair_group_weight(i, k, keep);
    if (!keep || kk == ii || kn == i) continue;
    const double xr = a.x(i) - a.x(k), yr = a.y(i) - a.y(k), zr = a.z(i) - a.z(k);
    const double r2 = xr * xr + yr * yr + zr * zr;
    const double m2sum = gda ? potential_smoothing.m2(i) + potential_smoothing.m2(k) : 0.0;
    double e, c, v;
    pair_values(sf, screen(sf, r2, m2sum), fi * cs.charge_value(kk) * scale[kn], r2, e, c, v);
    sink(i, k, c * weight, v * weight, xr, yr, zr);
  }
}

void echarge2s(int i) { echarge2s_rows(i, chg::RowSink{}); }
void echarge2s_diagonal(int i, Array1<double>& diag) { echarge2s_rows(i, chg::DiagonalSink{diag}); }

}  // namespace varnos
