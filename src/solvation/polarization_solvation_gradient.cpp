// Polarisation solvation gradient.  The energy is linear in the induced
// dipoles, but the forces hold products of two induced dipoles (mutual
// induction), so the force and torque kernel runs once with the solvated d
// and p sets and once with the vacuum sets, and the vacuum result is taken
// from the solvated one.  The forces average the d dipoles under the bonded
// polarisation factors with the p dipoles under the direct group factors; the
// energy uses the d dipoles alone.
#include <string>

#include "electrostatics/empole.h"
#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "forcefield/mpole_frames.h"
#include "solvation/polarization_solvation.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/multipole_sites.h"

namespace varnos {
namespace {

struct V3 {
  double x = 0.0, y = 0.0, z = 0.0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Permanent multipoles of one site in the global frame.
struct Perm {
  double c;
  V3 d;
  double q[3][3];
  V3 times(V3 v) const {
    return {q[0][0] * v.x + q[0][1] * v.y + q[0][2] * v.z, q[1][0] * v.x + q[1][1] * v.y + q[1][2] * v.z,
            q[2][0] * v.x + q[2][1] * v.y + q[2][2] * v.z};
  }
};

Perm perm(const Array2<double>& g, int s) {
  return {g(1, s), {g(2, s), g(3, s), g(4, s)}, {{g(5, s), g(6, s), g(7, s)}, {g(8, s), g(9, s), g(10, s)},
                                                  {g(11, s), g(12, s), g(13, s)}}};
}

V3 column(const Array2<double>& u, int s) { return {u(1, s), u(2, s), u(3, s)}; }

// Everything of one pair that does not depend on the induced dipoles.
struct PairGeometry {
  V3 r, qir, qkr, h3, h5, h7;
  double rr3, rr5, rr7, rr9, sc3, sc4, sc5, sc6;
  double psc3, psc5, psc7, dsc3, dsc5, dsc7, usc3, usc5, P, D, M;
};

struct KernelResult {
  double e;
  V3 f, tk, ti;
};

// Energy (without the conversion factor), force on site k (the negative
// derivative with respect to r, the pair vector from site i to site k) and
// torques on the permanent multipoles of sites k and i, for the d dipoles
// ui, uk and p dipoles vi, vk of one pair of sets.
KernelResult pair_kernel(const PairGeometry& p, const Perm& mi, const Perm& mk, V3 ui, V3 uk, V3 vi, V3 vk,
                    bool direct) {
  const V3 r = p.r;
  const double s3 = dot(ui, r), s4 = dot(uk, r), sp3 = dot(vi, r), sp4 = dot(vk, r);
  const double uu = dot(ui, vk) + dot(vi, uk), mm = s4 * sp3 + s3 * sp4;
  const double gl1 = mk.c * s3 - mi.c * s4 + dot(mi.d, uk) + dot(mk.d, ui);
  const double gl2 = 2.0 * (dot(p.qir, uk) - dot(p.qkr, ui)) - p.sc3 * s4 - p.sc4 * s3;
  const double gl3 = s3 * p.sc6 - s4 * p.sc5;
  const double gp1 = mk.c * sp3 - mi.c * sp4 + dot(mi.d, vk) + dot(mk.d, vi);
  const double gp2 = 2.0 * (dot(p.qir, vk) - dot(p.qkr, vi)) - p.sc3 * sp4 - p.sc4 * sp3;
  const double gp3 = sp3 * p.sc6 - sp4 * p.sc5;
  KernelResult out;
  out.e = 0.5 * (p.rr3 * p.psc3 * gl1 + p.rr5 * p.psc5 * gl2 + p.rr7 * p.psc7 * gl3);
  const double gf1 = 0.5 * (p.rr5 * (p.usc3 * uu + p.psc3 * gl1 + p.dsc3 * gp1) +
                            p.rr7 * (p.psc5 * gl2 - p.usc5 * mm + p.dsc5 * gp2) +
                            p.rr9 * (p.psc7 * gl3 + p.dsc7 * gp3));
  const double gf2 = p.rr7 * (p.psc7 * s4 + p.dsc7 * sp4);
  const double gf3 = -p.rr7 * (p.psc7 * s3 + p.dsc7 * sp3);
  const V3 gfr = s3 * vk + s4 * vi + sp3 * uk + sp4 * ui;
  const double fa = p.psc5 * s3 + p.dsc5 * sp3, fb = p.psc5 * s4 + p.dsc5 * sp4;
  const double G1 = p.P * gl1 + p.D * gp1, G2 = p.P * gl2 + p.D * gp2, G3 = p.P * gl3 + p.D * gp3;
  const V3 fm = (0.5 * p.M) * (p.rr3 * uu * p.h3 - p.rr5 * mm * p.h5);
  const V3 inner =
      p.rr5 * (p.sc3 * (p.psc5 * uk + p.dsc5 * vk) + p.sc4 * (p.psc5 * ui + p.dsc5 * vi) + fa * mk.d + fb * mi.d +
               p.usc5 * gfr) +
      p.rr3 * (mi.c * (p.psc3 * uk + p.dsc3 * vk) - mk.c * (p.psc3 * ui + p.dsc3 * vi)) +
      p.rr7 * (p.sc5 * (p.psc7 * uk + p.dsc7 * vk) - p.sc6 * (p.psc7 * ui + p.dsc7 * vi)) +
      (2.0 * p.rr5) * (p.psc5 * (mk.times(ui) - mi.times(uk)) + p.dsc5 * (mk.times(vi) - mi.times(vk))) -
      (p.rr3 * G1 * p.h3 + p.rr5 * G2 * p.h5 + p.rr7 * G3 * p.h7);
  out.f = 0.5 * inner + gf1 * r + gf2 * p.qir + gf3 * p.qkr - fm;
  if (direct)
    out.f = out.f + fm - (0.5 * p.rr5 * p.usc5) * gfr - (0.5 * (p.rr5 * p.usc3 * uu - p.rr7 * p.usc5 * mm)) * r;
  out.tk = (-0.5 * p.rr3) * (p.psc3 * cross(mk.d, ui) + p.dsc3 * cross(mk.d, vi)) -
           p.rr5 * (p.psc5 * (cross(r, mk.times(ui)) + cross(ui, p.qkr)) +
                    p.dsc5 * (cross(r, mk.times(vi)) + cross(vi, p.qkr))) -
           gf3 * cross(r, p.qkr) + (0.5 * p.rr5 * fa) * cross(mk.d, r);
  out.ti = (-0.5 * p.rr3) * (p.psc3 * cross(mi.d, uk) + p.dsc3 * cross(mi.d, vk)) +
           p.rr5 * (p.psc5 * (cross(r, mi.times(uk)) + cross(uk, p.qir)) +
                    p.dsc5 * (cross(r, mi.times(vk)) + cross(vk, p.qir))) -
           gf2 * cross(r, p.qir) + (0.5 * p.rr5 * fb) * cross(mi.d, r);
  return out;
}

void add_column(Array2<double>& a, int s, V3 v, double scale) {
  a(1, s) += scale * v.x;
  a(2, s) += scale * v.y;
  a(3, s) += scale * v.z;
}

}  // namespace

void epolsolv1() {
  const int n = mpole_sites.mpole_count;
  if (n == 0) return;
  const double f = charge_settings.electric / charge_settings.dielectric;
  cuttaper("MPOLE");
  const double cut2 = cutoff_state.current_cutoff_squared;
  const bool direct = polar_solver_settings.polarization_type.rfind("DIRECT", 0) == 0;
  const Array2<double>& g = global_multipoles.mpole_global;
  const InducedDipoles& ind = induced_dipoles;
  MpolePairScales scales;
  scales.allocate(atom_table.atom_count);
  Array2<double> site_force(3, n, 0.0), site_torque(3, n, 0.0);
  double energy = 0.0;
  for (int i = 1; i < n; ++i) {
    const int a = mpole_sites.mpole_atom(i);
    const bool usei = polsolv_site_active(i);
    scales.set_site(a, false, true);
    const Perm mi = perm(g, i);
    for (int k = i + 1; k <= n; ++k) {
      PolsolvPair pair;
      if (!polsolv_pair(i, k, usei, cut2, pair)) continue;
      const int b = mpole_sites.mpole_atom(k);
      const Perm mk = perm(g, k);
      PairGeometry p;
      p.r = {pair.r[0], pair.r[1], pair.r[2]};
      const double r2 = pair.r2;
      p.rr3 = 1.0 / (r2 * pair.rr);
      p.rr5 = 3.0 * p.rr3 / r2;
      p.rr7 = 5.0 * p.rr5 / r2;
      p.rr9 = 7.0 * p.rr7 / r2;
      const TholeFactors& t = pair.damp;
      p.h3 = t.ds3_over_r(r2) * p.r;
      p.h5 = t.ds5_over_r(r2) * p.r;
      p.h7 = t.ds7_over_r(r2) * p.r;
      p.P = scales.polar[b], p.D = scales.direct[b], p.M = scales.mutual[b];
      p.psc3 = t.s3 * p.P, p.psc5 = t.s5 * p.P, p.psc7 = t.s7 * p.P;
      p.dsc3 = t.s3 * p.D, p.dsc5 = t.s5 * p.D, p.dsc7 = t.s7 * p.D;
      p.usc3 = t.s3 * p.M, p.usc5 = t.s5 * p.M;
      p.qir = mi.times(p.r), p.qkr = mk.times(p.r);
      p.sc3 = dot(mi.d, p.r), p.sc4 = dot(mk.d, p.r), p.sc5 = dot(p.r, p.qir), p.sc6 = dot(p.r, p.qkr);
      const KernelResult s = pair_kernel(p, mi, mk, column(ind.induced_solv_d, i), column(ind.induced_solv_d, k),
                                    column(ind.induced_solv_p, i), column(ind.induced_solv_p, k), direct);
      const KernelResult v = pair_kernel(p, mi, mk, column(ind.induced_d, i), column(ind.induced_d, k),
                                    column(ind.induced_p, i), column(ind.induced_p, k), direct);
      const double w = atom_groups.use_groups ? pair.weight : 1.0;
      energy += w * (s.e - v.e);
      add_column(site_force, k, s.f - v.f, w);
      add_column(site_force, i, s.f - v.f, -w);
      add_column(site_torque, k, s.tk - v.tk, w);
      add_column(site_torque, i, s.ti - v.ti, w);
    }
    scales.reset_site(a, true);
  }
  energy_components.energy_solv += f * energy;
  Array2<double>& grad = energy_gradient.gradient_solv;
  for (int i = 1; i <= n; ++i) {
    const int a = mpole_sites.mpole_atom(i);
    for (int j = 1; j <= 3; ++j) {
      grad(j, a) -= f * site_force(j, i);
      site_torque(j, i) *= f;
    }
  }
  torqueall(site_torque, grad);
}

}  // namespace varnos
