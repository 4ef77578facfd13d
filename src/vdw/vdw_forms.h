// The pair functions of the five van der Waals forms and the two smoothed
// forms, wrapped for the pair loops of vdw_loops.h: each knows how it takes
// its pair parameters and which pair function it evaluates.
#pragma once

#include <algorithm>
#include <cmath>

#include "forcefield/valence_params.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "vdw/vdw_loops.h"

namespace varnos::vdw {

struct LennardJonesForm {
  static constexpr bool kDirectional = false, kSoftCore = false;
  template <bool Grad>
  void pair(const CallTables&, const OuterSite&, const PairFacts& p, double rv, double eps, double& e,
            double& g) const {
    if (Grad)
      LennardJonesPair::gradient(p.r2, rv, eps, e, g);
    else
      e = LennardJonesPair::energy(p.r2, rv, eps);
  }
};

struct BuckinghamForm {
  static constexpr bool kDirectional = false, kSoftCore = false;
  Exp6Pair exp6{vdw_settings.a_expterm, vdw_settings.b_expterm, vdw_settings.c_expterm, false};
  template <bool Grad>
  void pair(const CallTables&, const OuterSite&, const PairFacts& p, double rv, double eps, double& e,
            double& g) const {
    if (Grad) {
      double c6;
      exp6.gradient(p.r2, rv, eps, 1.0, e, g, c6);
    } else {
      e = exp6.energy(p.r2, rv, eps);
    }
  }
};

struct GaussianForm {
  static constexpr bool kDirectional = false, kSoftCore = false;
  GaussianPair gauss{GaussTerms::current()};
  template <bool Grad>
  void pair(const CallTables&, const OuterSite&, const PairFacts& p, double rv, double eps, double& e,
            double& g) const {
    if (Grad)
      gauss.gradient(p.r2, rv, eps, e, g);
    else
      e = gauss.energy(p.r2, rv, eps);
  }
};

struct BufferedForm {
  static constexpr bool kDirectional = false, kSoftCore = true;
  BufferedPair hal{vdw_settings.gamma_halgren, vdw_settings.delta_halgren, free_energy.vdw_lambda,
                   free_energy.softcore_power, free_energy.softcore_alpha};
  template <bool Grad>
  void pair(double r2, double rv, double eps, bool soft, double& e, double& g) const {
    if (soft) {
      if (Grad)
        hal.soft_gradient(r2, rv, eps, e, g);
      else
        e = hal.soft_energy(r2, rv, eps);
    } else {
      if (Grad)
        hal.gradient(r2, rv, eps, e, g);
      else
        e = hal.energy(r2, rv, eps);
    }
  }
};

// The Gaussian expansion smoothed by the DEM, GDA or TOPHAT width, pair by
// pair (the convolution widths have their vector pass, vdw_smoothed.h).
struct SmoothedGaussianForm {
  static constexpr bool kDirectional = false, kSoftCore = false;
  SmoothingWidthRule rule = smoothing_width_rule();
  SmoothedGaussianPair gauss{GaussTerms::current(), rule.tophat};
  template <bool Grad>
  void pair(const CallTables&, const OuterSite& o, const PairFacts& p, double rv, double eps, double& e,
            double& g) const {
    const double w = rule.pair_width(o.i, p.k);
    if (Grad)
      gauss.gradient(p.r2, rv, eps, w, e, g);
    else
      e = gauss.energy(p.r2, rv, eps, w);
  }
};

// The Lennard-Jones form under the STOPHAT method, smoothing radius
// deform times diffuse_vdw.
struct StophatForm {
  static constexpr bool kDirectional = false, kSoftCore = false;
  StophatLennardJonesPair stophat{potential_smoothing.deform * potential_smoothing.diffuse_vdw};
  template <bool Grad>
  void pair(const CallTables&, const OuterSite&, const PairFacts& p, double rv, double eps, double& e,
            double& g) const {
    if (Grad)
      stophat.gradient(p.r2, rv, eps, e, g);
    else
      e = stophat.energy(p.r2, rv, eps);
  }
};

// Exp-6 with hydrogen bonds: class pairs with a hydrogen-bond radius (unless
// they take the 1-4 tables) use the hydrogen-bond radius and depth, the depth
// divided by the dielectric, and a directional factor from the hydrogen's
// bond to its first bonded atom scales their attraction.
struct Mm3HbondForm {
  static constexpr bool kDirectional = true, kSoftCore = false;
  Exp6Pair exp6{vdw_settings.a_expterm, vdw_settings.b_expterm, vdw_settings.c_expterm, true};
  double dielectric = charge_settings.dielectric;
  const double* hb_radius = nullptr;
  const double* hb_epsilon = nullptr;
  long hb_rows = 0;

  Mm3HbondForm() {
    const VdwPairTables& t = vdw_pair_tables;
    if (t.hbond_pair_radius.allocated() && t.hbond_pair_epsilon.allocated() &&
        t.hbond_pair_radius.size1() == t.vdw_pair_radius.size1() &&
        t.hbond_pair_radius.size2() == t.vdw_pair_radius.size2()) {
      hb_radius = t.hbond_pair_radius.data();
      hb_epsilon = t.hbond_pair_epsilon.data();
      hb_rows = t.hbond_pair_radius.size1();
    }
  }

  // The directional factor m of the pair (i, k); false, with m = 1, when the
  // atom taken as the hydrogen has no bonded atom, its first bond has no
  // positive ideal length or it sits on that bonded atom.  The acceptor vector
  // takes the image of the pair: the partner's side (k and, when k is the
  // hydrogen, its donor) moves by the cell translation -(tx, ty, tz) that the
  // pair vector received.
  static bool directional_factor(int i, int k, double tx, double ty, double tz, double& m, Directional& dir) {
    m = 1.0;
    const int h = atom_properties.atomic_number(i) == 1 ? i : k;
    const int p = h == i ? k : i;
    const Connectivity& c = connectivity;
    if (c.count_12(h) < 1) return false;
    const int d = c.list_12(1, h);
    const int bond = bond_list.atom_bonds(1, h);
    const Array1<double>& lengths = bond_params.bond_length;
    if (d < 1 || bond < 1 || !lengths.allocated() || bond > lengths.upper()) return false;
    const double b0 = lengths(bond);
    if (!(b0 > 0.0)) return false;
    const AtomTable& a = atom_table;
    const double ux = a.x(h) - a.x(d), uy = a.y(h) - a.y(d), uz = a.z(h) - a.z(d);
    const double lu2 = ux * ux + uy * uy + uz * uz;
    if (!(lu2 > 0.0)) return false;
    const double sign = h == k ? 1.0 : -1.0;
    const double wx = a.x(p) - a.x(d) + sign * tx, wy = a.y(p) - a.y(d) + sign * ty, wz = a.z(p) - a.z(d) + sign * tz;
    const double ww = wx * wx + wy * wy + wz * wz;
    const bool floored = !(ww >= 1.0e-4);
    const double lw2 = floored ? 1.0e-4 : ww;
    const double lu = std::sqrt(lu2), lw = std::sqrt(lw2);
    const double uw = ux * wx + uy * wy + uz * wz;
    m = (lu / b0) * uw / std::sqrt(lu2 * lw2);
    dir.h = h;
    dir.d = d;
    dir.p = p;
    dir.ux = ux, dir.uy = uy, dir.uz = uz;
    dir.wx = wx, dir.wy = wy, dir.wz = wz;
    // m = (u.w) / (b0 |w|): -dm/du = -w / (b0 |w|), -dm/dw = -u / (b0 |w|) + (u.w) w / (b0 |w|^3).
    const double a1 = 1.0 / (b0 * lw);
    dir.fhx = -wx * a1, dir.fhy = -wy * a1, dir.fhz = -wz * a1;
    const double a3 = floored ? 0.0 : uw * a1 / lw2;
    dir.fpx = -ux * a1 + wx * a3, dir.fpy = -uy * a1 + wy * a3, dir.fpz = -uz * a1 + wz * a3;
    return true;
  }

  template <bool Grad>
  void pair(const CallTables&, const OuterSite& o, const PairFacts& p, bool use14, double factor, double& e,
            double& g, Directional& dir) const {
    const int c = p.kt - 1;
    double rv, eps;
    bool hbond = false;
    if (use14) {
      rv = o.r14[c];
      eps = o.e14[c];
    } else {
      const long at = hb_rows * (o.it - 1) + c;
      if (hb_radius && hb_radius[at] != 0.0) {
        rv = hb_radius[at];
        eps = hb_epsilon[at] / dielectric;
        hbond = true;
      } else {
        rv = o.r[c];
        eps = o.e[c];
      }
    }
    eps *= factor;
    double m = 1.0;
    if (hbond && rv != 0.0 && exp6.branch(rv * rv / p.r2) == 1)
      hbond = directional_factor(o.i, p.k, p.xr - p.x0, p.yr - p.y0, p.zr - p.z0, m, dir);
    else
      hbond = false;
    if (!Grad) {
      e = exp6.energy(p.r2, rv, eps, m);
      return;
    }
    double c6;
    exp6.gradient(p.r2, rv, eps, m, e, g, c6);
    dir.active = hbond;
    dir.c6 = c6;
  }
};

}  // namespace varnos::vdw
