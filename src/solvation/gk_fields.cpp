// Direct and mutual fields of the generalized-Kirkwood induced-dipole solver.
#include "solvation/gk_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "electrostatics/thole_damping.h"
#include "forcefield/mpole_frames.h"
#include "forcefield/solvation_tables.h"
#include "solvation/kirkwood_pair.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/multipole_sites.h"
#include "system/topology.h"

namespace varnos {

GkFieldCoefficients gk_field_coefficients(double r2, double rb, double c) {
  const double ex = std::exp(-r2 / (c * rb));
  const double g2 = 1.0 / (r2 + rb * ex);
  const double g3 = g2 * std::sqrt(g2);
  const double a10 = -g3, a20 = 3.0 * g2 * g3, a30 = -15.0 * g2 * g2 * g3;
  const double h = 1.0 - ex / c;
  const double w = 2.0 * ex / (c * c * rb);
  const double a01 = h * a10, a11 = h * a20, a21 = h * a30;
  const double a12 = h * a21 + w * a20;
  return {GK_FC * a01 + GK_FD * a10, GK_FD * a10, GK_FD * a11, GK_FD * a12, GK_FQ * a20, GK_FQ * a21};
}

namespace {

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Charge, dipole and symmetric quadrupole of a site from mpole_global.
struct SiteMultipole {
  double q;
  Vec3 d;
  double qxx, qxy, qxz, qyy, qyz, qzz;
  Vec3 times(const Vec3& r) const {
    return {qxx * r.x + qxy * r.y + qxz * r.z, qxy * r.x + qyy * r.y + qyz * r.z,
            qxz * r.x + qyz * r.y + qzz * r.z};
  }
  double trace() const { return qxx + qyy + qzz; }
};

// The multipoles of sites 1 .. n (index 0 unused), each picked from a copy
// of its whole column of the table (13 values).  Picked straight from the
// table, the last of them, g(13, s), is loaded by GCC 12's vectoriser (at
// -O2 as at -O3) as the first lane of a pair whose other lane, never used,
// is the value after it: past the table at the last site, a fault when the
// table ends at the end of a page (tests/tools/gk_tables_at_page_end.cpp).
std::vector<SiteMultipole> site_multipoles(const Array2<double>& g, int n) {
  std::vector<SiteMultipole> mp(n + 1);
  for (int i = 1; i <= n; ++i) {
    double c[13];
    std::copy(g.column(i), g.column(i) + 13, c);
    mp[i] = {c[0], {c[1], c[2], c[3]}, c[4], c[5], c[6], c[8], c[9], c[12]};
  }
  return mp;
}

inline Vec3 site_dipole(const Array2<double>& u, int s) { return {u(1, s), u(2, s), u(3, s)}; }

// Reaction field of a dipole m at the far end of a pair: (D0 + D1 R R^T) m.
inline Vec3 dipole_reaction(const GkFieldCoefficients& g, const Vec3& r, const Vec3& m) {
  const double t = g.d1 * dot(r, m);
  return {g.d0 * m.x + t * r.x, g.d0 * m.y + t * r.y, g.d0 * m.z + t * r.z};
}

// Reaction field of the charge and quadrupole of a source seen along r:
// (q C1 R + (Q1 + D2)(R.Q R) R + 2 (Q0 + D1) Q R + D1 tr(Q) R) / 2.
inline Vec3 charge_quadrupole_reaction(const GkFieldCoefficients& g, const Vec3& r, const SiteMultipole& m) {
  const Vec3 qr = m.times(r);
  const double radial = 0.5 * (m.q * g.c1 + (g.q1 + g.d2) * dot(r, qr) + g.d1 * m.trace());
  const double along = g.q0 + g.d1;
  return {radial * r.x + along * qr.x, radial * r.y + along * qr.y, radial * r.z + along * qr.z};
}

// Sets the polarisation-group factors of atom ii (own, 1-2, 1-3 and 1-4
// groups, a later group winning) on the per-atom array `scale`.
void set_group_factors(int ii, Array1<double>& scale, double s11, double s12, double s13, double s14) {
  const PolarGroups& pg = polar_groups;
  for (int j = 1; j <= pg.polgroup_count(ii); ++j) scale(pg.polgroup_atoms(j, ii)) = s11;
  for (int j = 1; j <= pg.polgroup12_count(ii); ++j) scale(pg.polgroup12_atoms(j, ii)) = s12;
  for (int j = 1; j <= pg.polgroup13_count(ii); ++j) scale(pg.polgroup13_atoms(j, ii)) = s13;
  for (int j = 1; j <= pg.polgroup14_count(ii); ++j) scale(pg.polgroup14_atoms(j, ii)) = s14;
}

// Geometry and damping data of one site, gathered once per field call: its
// atom, position, Born radius (zero when not read) and Thole parameters.
struct FieldSite {
  int atom;
  double x, y, z, born, root, damp;
};

std::vector<FieldSite> gather_field_sites(bool with_born) {
  const int n = mpole_sites.mpole_count;
  const AtomTable& at = atom_table;
  const PolarSites& p = polar_sites;
  std::vector<FieldSite> sites(n + 1);
  for (int i = 1; i <= n; ++i) {
    const int a = mpole_sites.mpole_atom(i);
    sites[i] = {a, at.x(a), at.y(a), at.z(a), with_born ? born_radii.born_radius(a) : 0.0,
                p.polar_alpha_root6(i), p.polar_damp(i)};
  }
  return sites;
}

// Whether the pair of sites i and k is visited: the group test under
// GROUP-INTRA (`intra`) and the cut-off cut2 (a pair at the cut-off counts);
// r and r2 receive the separation from i to k.
inline bool pair_visited(const FieldSite& i, const FieldSite& k, bool intra, double cut2, Vec3& r, double& r2) {
  if (intra) {
    bool keep = true;
    double weight = 1.0;
    groupweight(keep, weight, i.atom, k.atom, 0, 0, 0, 0);
    if (!keep) return false;
  }
  r = {k.x - i.x, k.y - i.y, k.z - i.z};
  r2 = dot(r, r);
  return !(r2 > cut2);
}

inline TholeFactors pair_damping(const FieldSite& i, const FieldSite& k, double r) {
  return thole_damping(r, i.root, k.root, i.damp, k.damp);
}

}  // namespace

void set_polar_bonded_factors(int ii, Array1<double>& scale, bool restore) {
  const Connectivity& c = connectivity;
  const PolarScales& ps = polar_scales;
  const PolarGroups& pg = polar_groups;
  for (int j = 1; j <= c.count_12(ii); ++j) scale(c.list_12(j, ii)) = restore ? 1.0 : ps.polar_12_scale;
  for (int j = 1; j <= c.count_13(ii); ++j) scale(c.list_13(j, ii)) = restore ? 1.0 : ps.polar_13_scale;
  for (int j = 1; j <= c.count_14(ii); ++j) {
    const int k = c.list_14(j, ii);
    double f = ps.polar_14_scale;
    for (int m = 1; m <= pg.polgroup_count(ii); ++m)
      if (pg.polgroup_atoms(m, ii) == k) f = ps.polar_14_scale * ps.polar_14_intra;
    scale(k) = restore ? 1.0 : f;
  }
  for (int j = 1; j <= c.count_15(ii); ++j) scale(c.list_15(j, ii)) = restore ? 1.0 : ps.polar_15_scale;
}

namespace {

inline void add(Vec3& f, const Vec3& v) { f.x += v.x, f.y += v.y, f.z += v.z; }
inline void add(Vec3& f, const Vec3& v, double scale) {
  f.x += scale * v.x, f.y += scale * v.y, f.z += scale * v.z;
}

inline void store_columns(Array2<double>& f, const std::vector<Vec3>& v, int n) {
  for (int s = 1; s <= n; ++s) f(1, s) = v[s].x, f(2, s) = v[s].y, f(3, s) = v[s].z;
}

// Reaction field at site i and at site k of the pair (i, k) from the
// multipoles mk and mi of the other site; charge and quadrupole terms are
// odd in R, the dipole term even.
inline void multipole_reactions(const GkFieldCoefficients& g, const Vec3& r, const SiteMultipole& mi,
                                const SiteMultipole& mk, Vec3& ri, Vec3& rk) {
  const Vec3 cqi = charge_quadrupole_reaction(g, r, mk), di = dipole_reaction(g, r, mk.d);
  const Vec3 cqk = charge_quadrupole_reaction(g, r, mi), dk = dipole_reaction(g, r, mi.d);
  ri = {cqi.x + di.x, cqi.y + di.y, cqi.z + di.z};
  rk = {dk.x - cqk.x, dk.y - cqk.y, dk.z - cqk.z};
}

// The four dipole sets (d, p, solvated d, solvated p) of one site.
struct SiteDipoles {
  Vec3 u[4];
};

// The sums of the direct fields that one thread forms, with its bonded and
// group factors: vacuum fields of the d and p sets and the reaction field
// both solvated sets share, by site.
struct DirectSums {
  std::vector<Vec3> fd, fp, fr;
  Array1<double> scale_d, scale_p;
  void reset(int n, int atoms) {
    fd.assign(n + 1, Vec3{});
    fp.assign(n + 1, Vec3{});
    fr.assign(n + 1, Vec3{});
    scale_d.assign(atoms, 1.0);
    scale_p.assign(atoms, 1.0);
  }
};

// The sums of the mutual fields that one thread forms, with its factors.
struct MutualSums {
  std::vector<SiteDipoles> sum;
  Array1<double> scale_u;
  void reset(int n, int atoms) {
    sum.assign(n + 1, SiteDipoles{});
    scale_u.assign(atoms, 1.0);
  }
};

// Work of the field walks, kept between calls: the sums of each thread.
struct FieldWork {
  std::vector<DirectSums> direct;
  std::vector<MutualSums> mutual;
};
FieldWork field_work;

// Field pairs worth a thread: each costs about a tenth of a Kirkwood energy
// pair.
constexpr double kFieldPairsPerThread = 2000.0;

// The direct fields, with the reaction field of the permanent multipoles
// unless `vacuum_only` (then Born radii are not read).  Site data are
// gathered once; each site's sums stay local while its row of pairs runs.
// The rows run in the walk's fixed blocks on the threads of the run, each
// block with sums of its own, added up in block order afterwards.
void direct_fields(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                   Array2<double>& field_solv_p, bool vacuum_only) {
  const int n = mpole_sites.mpole_count;
  const PolarScales& ps = polar_scales;
  const bool intra = atom_groups.use_intra_groups;
  const double cut2 = cutoff_state.current_cutoff_squared;
  const double mixing = solvation_atoms.gk_mixing;
  const std::vector<FieldSite> site = gather_field_sites(!vacuum_only);
  const std::vector<SiteMultipole> mp = site_multipoles(global_multipoles.mpole_global, n);
  const int threads = kirkwood::pair_threads(n, kFieldPairsPerThread);
  const int parts = kirkwood::plan_rows(n, kFieldPairsPerThread, 9L * n + 2L * atom_table.atom_count);
  std::vector<DirectSums>& sums = field_work.direct;
  sums.resize(parts);
  for (DirectSums& t : sums) t.reset(n, atom_table.atom_count);
  pairs::PairSums none;
  kirkwood::for_each_row(threads, none, [&](int i, int part, pairs::PairSums&) {
    DirectSums& t = sums[part];
    std::vector<Vec3>&fd = t.fd, &fp = t.fp, &fr = t.fr;
    const FieldSite& si = site[i];
    const int ii = si.atom;
    set_polar_bonded_factors(ii, t.scale_p, false);
    set_group_factors(ii, t.scale_d, ps.direct_11_scale, ps.direct_12_scale, ps.direct_13_scale,
                      ps.direct_14_scale);
    const SiteMultipole& mi = mp[i];
    Vec3 fdi = fd[i], fpi = fp[i], fri = fr[i];
    Vec3 r;
    double r2;
    if (!vacuum_only && pair_visited(si, si, intra, cut2, r, r2)) {
      // The site's own reaction field, half from each end of the pair.
      const GkFieldCoefficients g = gk_field_coefficients(r2, si.born * si.born, mixing);
      Vec3 ri, rk;
      multipole_reactions(g, r, mi, mi, ri, rk);
      add(fri, ri, 0.5);
      add(fri, rk, 0.5);
    }
    for (int k = i + 1; k <= n; ++k) {
      const FieldSite& sk = site[k];
      if (!pair_visited(si, sk, intra, cut2, r, r2)) continue;
      const SiteMultipole& mk = mp[k];
      const double sd = t.scale_d(sk.atom), sp = t.scale_p(sk.atom);
      const double rr = std::sqrt(r2);
      const TholeFactors damp = pair_damping(si, sk, rr);
      const double c3 = damp.s3 / (r2 * rr), c5 = 3.0 * damp.s5 / (rr * r2 * r2),
                   c7 = 15.0 * damp.s7 / (rr * r2 * r2 * r2);
      const Vec3 qkr = mk.times(r), qir = mi.times(r);
      const double fi = -(mk.q * c3 - dot(mk.d, r) * c5 + dot(r, qkr) * c7);
      const double fk = mi.q * c3 + dot(mi.d, r) * c5 + dot(r, qir) * c7;
      const Vec3 ei{fi * r.x - c3 * mk.d.x + 2.0 * c5 * qkr.x, fi * r.y - c3 * mk.d.y + 2.0 * c5 * qkr.y,
                    fi * r.z - c3 * mk.d.z + 2.0 * c5 * qkr.z};
      const Vec3 ek{fk * r.x - c3 * mi.d.x - 2.0 * c5 * qir.x, fk * r.y - c3 * mi.d.y - 2.0 * c5 * qir.y,
                    fk * r.z - c3 * mi.d.z - 2.0 * c5 * qir.z};
      add(fdi, ei, sd);
      add(fpi, ei, sp);
      add(fd[k], ek, sd);
      add(fp[k], ek, sp);
      if (vacuum_only) continue;
      const GkFieldCoefficients g = gk_field_coefficients(r2, si.born * sk.born, mixing);
      Vec3 ri, rk;
      multipole_reactions(g, r, mi, mk, ri, rk);
      add(fri, ri);
      add(fr[k], rk);
    }
    fd[i] = fdi, fp[i] = fpi, fr[i] = fri;
    set_polar_bonded_factors(ii, t.scale_p, true);
    set_group_factors(ii, t.scale_d, 1.0, 1.0, 1.0, 1.0);
  });
  std::vector<Vec3>&fd = sums[0].fd, &fp = sums[0].fp, &fr = sums[0].fr;
  for (int t = 1; t < parts; ++t)
    for (int s = 1; s <= n; ++s) add(fd[s], sums[t].fd[s]), add(fp[s], sums[t].fp[s]), add(fr[s], sums[t].fr[s]);
  store_columns(field_d, fd, n);
  store_columns(field_p, fp, n);
  for (int s = 1; s <= n; ++s) {
    field_solv_d(1, s) = fr[s].x + fd[s].x, field_solv_d(2, s) = fr[s].y + fd[s].y;
    field_solv_d(3, s) = fr[s].z + fd[s].z;
    field_solv_p(1, s) = fr[s].x + fp[s].x, field_solv_p(2, s) = fr[s].y + fp[s].y;
    field_solv_p(3, s) = fr[s].z + fp[s].z;
  }
}

// The mutual fields, with the reaction field of the solvated sets unless
// `vacuum_only`.  Dipoles are gathered once; each site's sums stay local
// while its row of pairs runs.  Threads as for the direct fields.
void mutual_fields(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                   Array2<double>& field_solv_p, bool vacuum_only) {
  const int n = mpole_sites.mpole_count;
  Array2<double>* fields[4] = {&field_d, &field_p, &field_solv_d, &field_solv_p};
  const InducedDipoles& ind = induced_dipoles;
  const Array2<double>* sources[4] = {&ind.induced_d, &ind.induced_p, &ind.induced_solv_d, &ind.induced_solv_p};
  const PolarScales& ps = polar_scales;
  const bool intra = atom_groups.use_intra_groups;
  const double cut2 = cutoff_state.current_cutoff_squared;
  const double mixing = solvation_atoms.gk_mixing;
  const std::vector<FieldSite> site = gather_field_sites(!vacuum_only);
  std::vector<SiteDipoles> dip(n + 1);
  for (int i = 1; i <= n; ++i)
    for (int set = 0; set < 4; ++set) dip[i].u[set] = site_dipole(*sources[set], i);
  const int threads = kirkwood::pair_threads(n, kFieldPairsPerThread);
  const int parts = kirkwood::plan_rows(n, kFieldPairsPerThread, 12L * n + atom_table.atom_count);
  std::vector<MutualSums>& sums = field_work.mutual;
  sums.resize(parts);
  for (MutualSums& t : sums) t.reset(n, atom_table.atom_count);
  pairs::PairSums none;
  kirkwood::for_each_row(threads, none, [&](int i, int part, pairs::PairSums&) {
    MutualSums& t = sums[part];
    const FieldSite& si = site[i];
    const int ii = si.atom;
    set_group_factors(ii, t.scale_u, ps.mutual_11_scale, ps.mutual_12_scale, ps.mutual_13_scale,
                      ps.mutual_14_scale);
    const SiteDipoles& ui = dip[i];
    SiteDipoles fi = t.sum[i];
    Vec3 r;
    double r2;
    if (!vacuum_only && pair_visited(si, si, intra, cut2, r, r2)) {
      const GkFieldCoefficients g = gk_field_coefficients(r2, si.born * si.born, mixing);
      for (int set = 2; set < 4; ++set) {
        const Vec3 v = dipole_reaction(g, r, ui.u[set]);
        add(fi.u[set], v, 0.5);
        add(fi.u[set], v, 0.5);
      }
    }
    for (int k = i + 1; k <= n; ++k) {
      const FieldSite& sk = site[k];
      if (!pair_visited(si, sk, intra, cut2, r, r2)) continue;
      const SiteDipoles& uk = dip[k];
      SiteDipoles& fk = t.sum[k];
      const double su = t.scale_u(sk.atom);
      const double rr = std::sqrt(r2);
      const TholeFactors damp = pair_damping(si, sk, rr);
      const double c3 = su * damp.s3 / (r2 * rr), c5 = 3.0 * su * damp.s5 / (r2 * r2 * rr);
      for (int set = 0; set < 4; ++set) {
        const Vec3 &mi = ui.u[set], &mk = uk.u[set];
        const double ti = c5 * dot(mk, r), tk = c5 * dot(mi, r);
        add(fi.u[set], {-c3 * mk.x + ti * r.x, -c3 * mk.y + ti * r.y, -c3 * mk.z + ti * r.z});
        add(fk.u[set], {-c3 * mi.x + tk * r.x, -c3 * mi.y + tk * r.y, -c3 * mi.z + tk * r.z});
      }
      if (vacuum_only) continue;
      const GkFieldCoefficients g = gk_field_coefficients(r2, si.born * sk.born, mixing);
      for (int set = 2; set < 4; ++set) {
        add(fi.u[set], dipole_reaction(g, r, uk.u[set]));
        add(fk.u[set], dipole_reaction(g, r, ui.u[set]));
      }
    }
    t.sum[i] = fi;
    set_group_factors(ii, t.scale_u, 1.0, 1.0, 1.0, 1.0);
  });
  std::vector<SiteDipoles>& sum = sums[0].sum;
  for (int t = 1; t < parts; ++t)
    for (int s = 1; s <= n; ++s)
      for (int set = 0; set < 4; ++set) add(sum[s].u[set], sums[t].sum[s].u[set]);
  for (int set = 0; set < 4; ++set)
    for (int s = 1; s <= n; ++s) {
      Array2<double>& f = *fields[set];
      f(1, s) = sum[s].u[set].x, f(2, s) = sum[s].u[set].y, f(3, s) = sum[s].u[set].z;
    }
}

}  // namespace

void dirfieldgk(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                Array2<double>& field_solv_p) {
  direct_fields(field_d, field_p, field_solv_d, field_solv_p, false);
}

void mutfieldgk(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                Array2<double>& field_solv_p) {
  mutual_fields(field_d, field_p, field_solv_d, field_solv_p, false);
}

void dirfield_vacuum(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                     Array2<double>& field_solv_p) {
  direct_fields(field_d, field_p, field_solv_d, field_solv_p, true);
}

void mutfield_vacuum(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                     Array2<double>& field_solv_p) {
  mutual_fields(field_d, field_p, field_solv_d, field_solv_p, true);
}

}  // namespace varnos
