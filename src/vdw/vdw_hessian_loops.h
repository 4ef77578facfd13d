// The van der Waals Hessian: the rows of one atom (hessian_x, hessian_y,
// hessian_z) and the diagonal of all atoms in one pass over the site pairs.
//
// Both visit the same pairs and form the same 3 by 3 pair block T, the second
// derivative of the pair energy with respect to the site separation d:
// T(m, n) = v d_m d_n + u delta(m, n), u = (1/r) dE/dr, v = (d2E/dr2 - u) / r2.
// The block reaches the atoms through the reduced sites: the site of atom a
// sits at f(a) x(a) + (1 - f(a)) x(p(a)), p(a) its reduction atom, so atom k
// moves site a with the weight c_a(k) = f(a) (or 1 when a is not reduced) for
// k = a and 1 - f(a) for k = p(a) != a.  The rows of atom i receive, for each
// pair (a, b) of a site a that depends on i, c_a(i) (c_a(k) - c_b(k)) T at
// column k.
//
// The forms (vdw_hessian_forms below) supply the pair parameters and the
// radial factors; the loops supply exclusions, 1-4 tables, group weights,
// cut-off, taper, minimum image, replica cells and the chain rule.
#pragma once

#include <algorithm>
#include <cmath>

#include "energy/energy_state.h"
#include "frame/arrays.h"
#include "frame/sizes.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/topology.h"
#include "vdw/vdw_forms.h"
#include "vdw/vdw_loops.h"
#include "vdw/vdw_pair_functions.h"
#include "vdw/vdw_smoothed.h"

namespace varnos::vdw {

// ---------------------------------------------------------------------------
// Work arrays of the Hessian routines, kept between calls: every factor is 1
// and every mark 0 whenever no site is being evaluated.

struct HessianWork {
  Array1<double> vdw_exclusion_scale;
  Array1<int> vdw_14_mark;
};
HessianWork& hessian_work();
// Sizes the work arrays for n atoms, all factors 1 and all marks 0.
void prepare_hessian_work(int n);
// Resets the factors and marks that mark_partners(i) set.
void clear_partners(int i, double* scale, int* mark);

// Read-only views of the tables for one call (those of the energy loops) and
// the positions of the reduced tables that the caller built, by atom.
struct HessianTables : CallTables {
  int nsite = 0;
  const double *rx = nullptr, *ry = nullptr, *rz = nullptr;

  HessianTables(const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred)
      : CallTables(false) {
    nsite = vdw_sites.vdw_count;
    rx = xred.data() - xred.lower();
    ry = yred.data() - yred.lower();
    rz = zred.data() - zred.lower();
  }

  // Whether atom k carries a van der Waals site.
  bool is_site(int k) const { return std::find(vdw_atom + 1, vdw_atom + nsite + 1, k) != vdw_atom + nsite + 1; }
};

// A site with the weights by which its atom and its reduction atom move it.
struct HessianSite : OuterSite {
  double own, other;  // weight of the atom, and of the reduction atom (0 when not reduced)

  HessianSite(const HessianTables& t, int a) : OuterSite(t, a) {
    own = iv == i ? 1.0 : fi;
    other = iv == i ? 0.0 : 1.0 - fi;
  }
  // The weight of atom k in this site.
  double weight_of(int k) const { return (k == i ? own : 0.0) + (k == iv && iv != i ? other : 0.0); }
};

// The symmetric pair block, stored as its six distinct elements.
struct PairBlock {
  double xx, yx, zx, yy, zy, zz;
};

// ---------------------------------------------------------------------------
// Forms.  Each gives, for a site pair with its parameters, the pair energy e
// (read only by the taper) and the Hessian factors u and v, and false when the
// pair adds nothing.
//   kCutoff       CUTTAPER, minimum image, cut-off test and replica pass
//   kTaper        the taper between the taper start and the cut-off
//   kFiniteAtZero the block has a finite limit for coinciding sites; forms
//                 without one skip such a pair (its energy is infinite or its
//                 derivative has a cusp there)
//   kHbond        the pair parameters come from the hydrogen-bond rules

struct PairInput {
  int a, b;           // the two site atoms (a the site whose pairs are visited)
  double x, y, z;     // the separation s(a) - s(b), imaged
  double r2;
  double tx, ty, tz;  // cell translation of the partner (imaged minus direct separation)
  bool use14;         // the 1-4 tables apply
  double factor;      // the exclusion factor of the depth
  double weight;      // the group weight (1 without groups)
};

struct StandardParameters {
  static constexpr bool kHbond = false;
};

struct LennardJonesRows : StandardParameters {
  static constexpr bool kCutoff = true, kTaper = true, kFiniteAtZero = false;
  bool pair(const PairInput& p, double rv, double eps, double& e, double& u, double& v) const {
    LennardJonesPair::hessian(p.r2, rv, eps, e, u, v);
    return true;
  }
};

struct BuckinghamRows : StandardParameters {
  static constexpr bool kCutoff = true, kTaper = true, kFiniteAtZero = false;
  Exp6Pair exp6{vdw_settings.a_expterm, vdw_settings.b_expterm, vdw_settings.c_expterm, false};
  bool pair(const PairInput& p, double rv, double eps, double& e, double& u, double& v) const {
    exp6.hessian(p.r2, rv, eps, 1.0, e, u, v);
    return true;
  }
};

// The plain buffered 14-7 pair for every pair: the rows take no soft core.
struct BufferedRows : StandardParameters {
  static constexpr bool kCutoff = true, kTaper = true, kFiniteAtZero = false;
  BufferedPair hal{vdw_settings.gamma_halgren, vdw_settings.delta_halgren, 1.0, 1.0, 0.0};
  bool pair(const PairInput& p, double rv, double eps, double& e, double& u, double& v) const {
    hal.hessian(p.r2, rv, eps, e, u, v);
    return true;
  }
};

// The Gaussian expansion with a hard cut-off: no taper.
struct GaussianRows : StandardParameters {
  static constexpr bool kCutoff = true, kTaper = false, kFiniteAtZero = true;
  GaussianPair gauss{GaussTerms::current()};
  bool pair(const PairInput& p, double rv, double eps, double& e, double& u, double& v) const {
    gauss.hessian(p.r2, rv, eps, e, u, v);
    return true;
  }
};

// The smoothed Gaussian expansion at every distance, width by the method.
struct SmoothedGaussianRows : StandardParameters {
  static constexpr bool kCutoff = false, kTaper = false, kFiniteAtZero = true;
  SmoothingWidthRule rule = smoothing_width_rule();
  SmoothedGaussianPair gauss{GaussTerms::current(), rule.tophat};
  bool pair(const PairInput& p, double rv, double eps, double& e, double& u, double& v) const {
    e = 0.0;
    gauss.hessian_factors(p.r2, rv, eps, rule.pair_width(p.a, p.b), u, v);
    return true;
  }
};

// Lennard-Jones under the STOPHAT method, at every distance.
struct StophatRows : StandardParameters {
  static constexpr bool kCutoff = false, kTaper = false, kFiniteAtZero = false;
  StophatLennardJonesPair stophat{potential_smoothing.deform * potential_smoothing.diffuse_vdw};
  bool pair(const PairInput& p, double rv, double eps, double& e, double& u, double& v) const {
    stophat.hessian(p.r2, rv, eps, e, u, v);
    return true;
  }
};

// Exp-6 with hydrogen bonds.  The directional factor of a hydrogen-bond pair
// is that of the energy, taken at the current geometry and then held fixed:
// it scales the attraction and adds no derivative of its own, so the rows of
// hydrogen-bond pairs are the radial block alone.
struct Mm3HbondRows {
  static constexpr bool kCutoff = true, kTaper = true, kFiniteAtZero = false, kHbond = true;
  Mm3HbondForm form;
  bool pair(const HessianSite& s, const PairInput& p, int partner_class, double& e, double& u, double& v) const {
    const int c = partner_class - 1;
    double rv, eps;
    bool hbond = false;
    if (p.use14) {
      rv = s.r14[c];
      eps = s.e14[c];
    } else {
      const long at = form.hb_rows * (s.it - 1) + c;
      if (form.hb_radius && form.hb_radius[at] != 0.0) {
        rv = form.hb_radius[at];
        eps = form.hb_epsilon[at] / form.dielectric;
        hbond = true;
      } else {
        rv = s.r[c];
        eps = s.e[c];
      }
    }
    eps *= p.factor;
    double m = 1.0;
    if (hbond && rv != 0.0 && form.exp6.branch(rv * rv / p.r2) == 1) {
      Directional dir;
      Mm3HbondForm::directional_factor(p.a, p.b, p.tx, p.ty, p.tz, m, dir);
    }
    form.exp6.hessian(p.r2, rv, eps, m, e, u, v);
    return true;
  }
  // The pair looks the same from both sites unless both are hydrogens (then
  // each takes itself as the hydrogen of a hydrogen-bond pair).
  static bool symmetric(int a, int b) {
    const Array1<int>& z = atom_properties.atomic_number;
    return !(z(a) == 1 && z(b) == 1);
  }
};

template <class Form>
constexpr bool symmetric_pairs() {
  return !Form::kHbond;
}

// The block of one pair that passed the group and cut-off tests: the form's
// factors, the taper beyond the taper start, the group weight.  False when
// the pair adds nothing.
template <class Form>
inline bool pair_block(const Form& form, const HessianTables& t, const HessianSite& s, const PairInput& p,
                       PairBlock& T) {
  if (!Form::kFiniteAtZero && p.r2 == 0.0) return false;
  double e = 0.0, u = 0.0, v = 0.0;
  const int partner_class = t.vdw_class[p.b];
  if constexpr (Form::kHbond) {
    if (!form.pair(s, p, partner_class, e, u, v)) return false;
  } else {
    const int c = partner_class - 1;
    const double rv = p.use14 ? s.r14[c] : s.r[c];
    const double eps = (p.use14 ? s.e14[c] : s.e[c]) * p.factor;
    if (!form.pair(p, rv, eps, e, u, v)) return false;
  }
  if (Form::kTaper && p.r2 > t.taper.start_squared) t.taper.apply_hessian(std::sqrt(p.r2), e, u, v);
  if (t.use_groups) {
    u *= p.weight;
    v *= p.weight;
  }
  const double vx = v * p.x, vy = v * p.y, vz = v * p.z;
  T = {vx * p.x + u, vy * p.x, vz * p.x, vy * p.y + u, vz * p.y, vz * p.z + u};
  return true;
}

// The pairs of site a (whose exclusions are marked) with the sites from
// first_site on: in the central cell every other site (minimum image and
// cut-off when the form has them), or in the replica pass the images of every
// site in every replica cell within the cut-off, where the 1-4 tables and the
// exclusion factor apply only within the polymer limit.  visit(p) for each
// pair that the group weights keep.
template <bool Cutoff, class Visit>
void site_pairs(const HessianTables& t, const HessianSite& a, int first_site, bool replica_pass,
                const double* scale, const int* mark, Visit&& visit) {
  const PeriodicBox& box = periodic_box;
  const int cells = replica_cells.replica_count;
  const double xa = t.rx[a.i], ya = t.ry[a.i], za = t.rz[a.i];
  PairInput p;
  p.a = a.i;
  for (int k = first_site; k <= t.nsite; ++k) {
    const int b = t.vdw_atom[k];
    p.b = b;
    p.weight = 1.0;
    if (t.use_groups) {
      bool keep;
      groupweight(keep, p.weight, a.i, b);
      if (!keep) continue;
    }
    const double x0 = xa - t.rx[b], y0 = ya - t.ry[b], z0 = za - t.rz[b];
    if (!replica_pass) {
      if (b == a.i) continue;
      p.x = x0, p.y = y0, p.z = z0;
      if (Cutoff) minimage(p.x, p.y, p.z);
      p.r2 = p.x * p.x + p.y * p.y + p.z * p.z;
      if (Cutoff && !(p.r2 <= t.cutoff_squared)) continue;
      p.tx = p.x - x0, p.ty = p.y - y0, p.tz = p.z - z0;
      p.use14 = mark[b] == a.i;
      p.factor = scale[b];
      visit(p);
      continue;
    }
    for (int c = 1; c <= cells; ++c) {
      p.x = x0, p.y = y0, p.z = z0;
      replimage(p.x, p.y, p.z, c);
      p.r2 = p.x * p.x + p.y * p.y + p.z * p.z;
      if (!(p.r2 <= t.cutoff_squared)) continue;
      p.tx = p.x - x0, p.ty = p.y - y0, p.tz = p.z - z0;
      const bool bonded = box.use_polymer && p.r2 <= box.polymer_cutoff_squared;
      p.use14 = bonded && mark[b] == a.i;
      p.factor = bonded ? scale[b] : 1.0;
      visit(p);
    }
  }
}

// The passes of a loop: the central cell, then the replica cells when the
// form has a cut-off and the cut-off needs them.
template <class Form>
int pass_count() {
  return Form::kCutoff && periodic_box.use_replicas ? 2 : 1;
}

// ---------------------------------------------------------------------------
// Rows of one atom.

// Adds c T at column n of the row sets.
inline void add_block(int n, double c, const PairBlock& T) {
  HessianRows& h = hessian_rows;
  double* hx = h.hessian_x.column(n);
  double* hy = h.hessian_y.column(n);
  double* hz = h.hessian_z.column(n);
  hx[0] += c * T.xx, hx[1] += c * T.yx, hx[2] += c * T.zx;
  hy[0] += c * T.yx, hy[1] += c * T.yy, hy[2] += c * T.zy;
  hz[0] += c * T.zx, hz[1] += c * T.zy, hz[2] += c * T.zz;
}

// The block of the pair (a, b) into the rows of an atom with weight w in a.
inline void add_pair_to_rows(double w, const HessianSite& a, const HessianTables& t, int b, const PairBlock& T) {
  add_block(a.i, w * a.own, T);
  if (a.iv != a.i) add_block(a.iv, w * a.other, T);
  const int pb = t.red_atom[b];
  if (pb == b) {
    add_block(b, -w, T);
  } else {
    const double fb = t.red_factor[b];
    add_block(b, -w * fb, T);
    add_block(pb, -w * (1.0 - fb), T);
  }
}

// The sites whose positions move with atom i, with the weight of i in each:
// its own site, then the sites of its bonded atoms reduced toward it.  None
// when i carries no site.  Returns the count (at most 1 + 8).
inline int contributing_sites(const HessianTables& t, int i, int* sites) {
  if (!t.is_site(i)) return 0;
  int count = 0;
  sites[count++] = i;
  const Connectivity& c = connectivity;
  for (int s = 1; s <= c.count_12(i); ++s) {
    const int j = c.list_12(s, i);
    // A bonded atom reduced toward i moves with i only through its site, so
    // one without a site (whose pairs the energy never counts) adds nothing.
    if (j != i && t.red_atom[j] == i && t.is_site(j)) sites[count++] = j;
  }
  return count;
}

template <class Form>
void vdw_hessian_rows(const Form& form, int i, const Array1<double>& xred, const Array1<double>& yred,
                      const Array1<double>& zred) {
  prepare_hessian_work(atom_table.atom_count);
  if (Form::kCutoff) cuttaper("VDW");
  const HessianTables t(xred, yred, zred);
  int sites[1 + MAXVAL];
  const int count = contributing_sites(t, i, sites);
  if (count == 0) return;
  HessianWork& w = hessian_work();
  double* scale = w.vdw_exclusion_scale.data() - 1;
  int* mark = w.vdw_14_mark.data() - 1;
  // Central cell, then the replica cells: there a site's own images enter
  // and leave the same columns.
  for (int pass = 0, passes = pass_count<Form>(); pass < passes; ++pass) {
    for (int q = 0; q < count; ++q) {
      const HessianSite a(t, sites[q]);
      const double wi = a.weight_of(i);
      mark_partners(a.i, scale, mark);
      site_pairs<Form::kCutoff>(t, a, 1, pass == 1, scale, mark, [&](const PairInput& p) {
        PairBlock T;
        if (pair_block(form, t, a, p, T)) add_pair_to_rows(wi, a, t, p.b, T);
      });
      clear_partners(a.i, scale, mark);
    }
  }
}

// ---------------------------------------------------------------------------
// Diagonal of all atoms in one pass over the site pairs.
//
// The rows of atom k collect, at their own column, c_a(k) (c_a(k) - c_b(k)) T
// for each pair (a, b) visited from a site a that depends on k.  The central
// pass visits each pair of sites once and adds both orders; the replica pass
// visits every ordered pair (a site's images and its partner's images differ
// by the cell) and leaves out a site's own images, whose net block is zero.
// Only atoms whose rows exist receive: active atoms that carry a site.

// The atoms of a pair (a, b) with their weights in a and in b, duplicates merged.
struct PairAtoms {
  int count = 0;
  int atom[4];
  double in_a[4], in_b[4];
  void add(int k, double wa, double wb) {
    for (int q = 0; q < count; ++q) {
      if (atom[q] == k) {
        in_a[q] += wa;
        in_b[q] += wb;
        return;
      }
    }
    atom[count] = k, in_a[count] = wa, in_b[count] = wb;
    ++count;
  }
  PairAtoms(const HessianSite& a, const HessianSite& b) {
    add(a.i, a.own, 0.0);
    if (a.iv != a.i) add(a.iv, a.other, 0.0);
    add(b.i, 0.0, b.own);
    if (b.iv != b.i) add(b.iv, 0.0, b.other);
  }
};

inline void add_diagonal(double* diag, int k, double c, const PairBlock& T) {
  double* d = diag + 3L * (k - 1);
  d[0] += c * T.xx;
  d[1] += c * T.yy;
  d[2] += c * T.zz;
}

// receives(k): atom k is active and carries a site.
template <class Form>
void diagonal_over_pairs(const Form& form, Array1<double>& diag, const Array1<double>& xred,
                         const Array1<double>& yred, const Array1<double>& zred, const unsigned char* receives) {
  prepare_hessian_work(atom_table.atom_count);
  if (Form::kCutoff) cuttaper("VDW");
  const HessianTables t(xred, yred, zred);
  HessianWork& w = hessian_work();
  double* scale = w.vdw_exclusion_scale.data() - 1;
  int* mark = w.vdw_14_mark.data() - 1;
  double* d = diag.data();

  for (int s = 1; s < t.nsite; ++s) {
    const HessianSite a(t, t.vdw_atom[s]);
    mark_partners(a.i, scale, mark);
    const bool a_plain = a.iv == a.i;
    site_pairs<Form::kCutoff>(t, a, s + 1, false, scale, mark, [&](const PairInput& p) {
      if (symmetric_pairs<Form>() && a_plain && t.red_atom[p.b] == p.b) {
        // Two sites that are not reduced: T at the diagonal of each atom.
        if (!receives[a.i] && !receives[p.b]) return;
        PairBlock T;
        if (!pair_block(form, t, a, p, T)) return;
        if (receives[a.i]) add_diagonal(d, a.i, 1.0, T);
        if (receives[p.b]) add_diagonal(d, p.b, 1.0, T);
        return;
      }
      const HessianSite b(t, p.b);
      const PairAtoms pa(a, b);
      bool any = false;
      for (int q = 0; q < pa.count; ++q) any = any || receives[pa.atom[q]];
      PairBlock T;
      if (!any || !pair_block(form, t, a, p, T)) return;
      bool same = true;
      if constexpr (!symmetric_pairs<Form>()) same = Form::symmetric(a.i, p.b);
      if (same) {
        for (int q = 0; q < pa.count; ++q) {
          const double ca = pa.in_a[q], cb = pa.in_b[q];
          if (receives[pa.atom[q]]) add_diagonal(d, pa.atom[q], ca * (ca - cb) + cb * (cb - ca), T);
        }
        return;
      }
      // Seen from b the pair differs: its block from b's side.
      PairInput pb = p;
      pb.a = p.b, pb.b = a.i;
      pb.x = -p.x, pb.y = -p.y, pb.z = -p.z;
      pb.tx = -p.tx, pb.ty = -p.ty, pb.tz = -p.tz;
      PairBlock Tb;
      const bool has_b = pair_block(form, t, b, pb, Tb);
      for (int q = 0; q < pa.count; ++q) {
        if (!receives[pa.atom[q]]) continue;
        const double ca = pa.in_a[q], cb = pa.in_b[q];
        add_diagonal(d, pa.atom[q], ca * (ca - cb), T);
        if (has_b) add_diagonal(d, pa.atom[q], cb * (cb - ca), Tb);
      }
    });
    clear_partners(a.i, scale, mark);
  }

  if (pass_count<Form>() < 2) return;
  for (int s = 1; s <= t.nsite; ++s) {
    const HessianSite a(t, t.vdw_atom[s]);
    if (!receives[a.i] && (a.iv == a.i || !receives[a.iv])) continue;
    mark_partners(a.i, scale, mark);
    site_pairs<true>(t, a, 1, true, scale, mark, [&](const PairInput& p) {
      PairBlock T;
      if (p.b == a.i || !pair_block(form, t, a, p, T)) return;
      const PairAtoms pa(a, HessianSite(t, p.b));
      for (int q = 0; q < pa.count; ++q) {
        const double ca = pa.in_a[q];
        if (ca != 0.0 && receives[pa.atom[q]]) add_diagonal(d, pa.atom[q], ca * (ca - pa.in_b[q]), T);
      }
    });
    clear_partners(a.i, scale, mark);
  }
}

template <class Form>
void vdw_hessian_diagonal_pass(const Form& form, Array1<double>& diag, const Array1<double>& xred,
                               const Array1<double>& yred, const Array1<double>& zred, const unsigned char* receives) {
  diagonal_over_pairs(form, diag, xred, yred, zred, receives);
}

// The smoothed Gaussian pairs under the convolution widths: the vector pass
// over all pairs, on all threads (the same atoms receive).
inline void vdw_hessian_diagonal_pass(const SmoothedGaussianRows& form, Array1<double>& diag,
                                      const Array1<double>& xred, const Array1<double>& yred,
                                      const Array1<double>& zred, const unsigned char* receives) {
  if (form.rule.tophat)
    diagonal_over_pairs(form, diag, xred, yred, zred, receives);
  else
    smoothed_gaussian_pairs(SmoothedOutput::diagonal, &diag);
}

}  // namespace varnos::vdw
