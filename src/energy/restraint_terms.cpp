// Geometric restraints, the copper ligand-field term and the extra term.
//
// The energy-only and the energy-and-gradient routines of each term share one
// body, instantiated with and without the derivatives, so that both give the
// same energy term by term.
#include <cmath>
#include <vector>

#include "energy/basin_pairs.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "energy/valence_geometry.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "frame/fatal.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Twice the degrees per radian: dE/dphi of K (phi - target)^2 with phi in degrees.
constexpr double TWO_RADIAN = 114.59155902616465;

// The allowed range of a flat-bottomed restraint: the value itself inside
// [lower, upper], else the bound it has passed.
inline double flat_bottom_target(double value, double lower, double upper) {
  if (value > upper) return upper;
  if (value < lower) return lower;
  return value;
}

// Target of a torsion restraint with bounds lower and upper in degrees; a
// window whose lower bound exceeds its upper bound runs through 180 degrees.
inline double torsion_target(double angle, double lower, double upper) {
  const bool inside =
      (angle > lower && (upper > angle || lower > upper)) || (angle <= lower && upper > angle && lower > upper);
  if (inside) return angle;
  double t1 = angle - lower, t2 = angle - upper;
  if (t1 > 180.0)
    t1 -= 360.0;
  else if (t1 < -180.0)
    t1 += 360.0;
  if (t2 > 180.0)
    t2 -= 360.0;
  else if (t2 < -180.0)
    t2 += 360.0;
  return std::fabs(t2) > std::fabs(t1) ? lower : upper;
}

// Group weight and active-atom tests of one restraint; weight is 1 without groups.
inline bool restraint_counts(double& weight, int a, int b = 0, int c = 0, int d = 0) {
  weight = 1.0;
  if (atom_groups.use_groups) {
    bool proceed;
    groupweight(proceed, weight, a, b, c, d);
    if (!proceed) return false;
  }
  return any_active(a, b, c, d);
}

// A restraint on the length r of the vector d from atom b (0 for a fixed
// point) to atom a, with deviation dt from its allowed range: its energy, and
// with Gradient its forces and virial.
template <bool Gradient>
double stretch_restraint(const Vec3& d, double r, double dt, double force, double weight, int a, int b) {
  const double e = weight * (force * dt * dt);
  if constexpr (Gradient) {
    const double de = weight * (2.0 * force * dt / (r == 0.0 ? 1.0 : r));
    const Vec3 g = de * d;
    Array2<double>& grad = energy_gradient.gradient_geom;
    add_gradient(grad, a, g);
    if (b != 0) add_gradient(grad, b, -g);
    VirialSum v;
    v.add(d, g);
    v.commit();
  }
  return e;
}

// Position restraints: a flat-bottomed well around a point (some axes only).
template <bool Gradient>
void position_restraints(double& energy, [[maybe_unused]] Array2<double>& grad) {
  const Restraints& t = restraints;
  const bool periodic = periodic_box.use_periodic;
  double weight;
  for (int k = 1; k <= t.respos_count; ++k) {
    const int a = t.respos_atom(k);
    if (!restraint_counts(weight, a)) continue;
    Vec3 d;
    if (t.respos_flags(1, k) != 0) d.x = atom_table.x(a) - t.respos_x(k);
    if (t.respos_flags(2, k) != 0) d.y = atom_table.y(a) - t.respos_y(k);
    if (t.respos_flags(3, k) != 0) d.z = atom_table.z(a) - t.respos_z(k);
    if (periodic) minimage(d.x, d.y, d.z);
    const double r = std::sqrt(norm2(d));
    energy += stretch_restraint<Gradient>(d, r, std::max(0.0, r - t.respos_values(2, k)), t.respos_values(1, k),
                                          weight, a, 0);
  }
}

// Distance restraints between two atoms, flat-bottomed.
template <bool Gradient>
void distance_restraints(double& energy, [[maybe_unused]] Array2<double>& grad) {
  const Restraints& t = restraints;
  const bool periodic = periodic_box.use_periodic;
  const Array1<int>& molecule = molecules.atom_molecule;
  double weight;
  for (int k = 1; k <= t.resdist_count; ++k) {
    const int a = t.resdist_atoms(1, k), b = t.resdist_atoms(2, k);
    if (!restraint_counts(weight, a, b)) continue;
    const bool between = molecule(a) != molecule(b);
    Vec3 d = position(a) - position(b);
    if (periodic && between) minimage(d.x, d.y, d.z);
    const double r = std::sqrt(norm2(d));
    const double dt = r - flat_bottom_target(r, t.resdist_values(2, k), t.resdist_values(3, k));
    const double e = stretch_restraint<Gradient>(d, r, dt, t.resdist_values(1, k), weight, a, b);
    energy += e;
    if constexpr (Gradient) {
      if (between) energy_components.energy_intermolecular += e;
    }
  }
}

// Angle restraints, flat-bottomed in degrees.
template <bool Gradient>
void angle_restraints(double& energy, [[maybe_unused]] Array2<double>& grad) {
  const Restraints& t = restraints;
  const bool groups = atom_groups.use_groups;
  const Array1<int>& molecule = molecules.atom_molecule;
  double weight;
  for (int k = 1; k <= t.resangle_count; ++k) {
    const int a = t.resangle_atoms(1, k), b = t.resangle_atoms(2, k), c = t.resangle_atoms(3, k);
    if (!restraint_counts(weight, a, b, c)) continue;
    const Vec3 ab = position(a) - position(b), cb = position(c) - position(b);
    const double rab2 = norm2(ab), rcb2 = norm2(cb);
    if (rab2 == 0.0 || rcb2 == 0.0) continue;
    const double angle = RADIAN * std::acos(clamp_cosine(dot(ab, cb) / std::sqrt(rab2 * rcb2)));
    const double force = t.resangle_values(1, k);
    const double dt = angle - flat_bottom_target(angle, t.resangle_values(2, k), t.resangle_values(3, k));
    double e = force * dt * dt;
    double deddt = 2.0 * force * dt * RADIAN;
    if (groups) {
      e *= weight;
      deddt *= weight;
    }
    energy += e;
    if constexpr (Gradient) {
      const Vec3 p = cross(cb, ab);
      const double rp = std::max(std::sqrt(norm2(p)), 1.0e-6);
      const double terma = -deddt / (rab2 * rp), termc = deddt / (rcb2 * rp);
      const Vec3 ga = terma * cross(ab, p), gc = termc * cross(cb, p);
      add_gradient(grad, a, ga);
      add_gradient(grad, b, -ga - gc);
      add_gradient(grad, c, gc);
      VirialSum v;
      v.add(ab, ga);
      v.add(cb, gc);
      v.commit();
      if (molecule(a) != molecule(b) || molecule(a) != molecule(c)) energy_components.energy_intermolecular += e;
    }
  }
}

// Torsion restraints, flat-bottomed in degrees with the window through 180.
template <bool Gradient>
void torsion_restraints(double& energy, [[maybe_unused]] Array2<double>& grad) {
  const Restraints& t = restraints;
  const bool groups = atom_groups.use_groups;
  const Array1<int>& molecule = molecules.atom_molecule;
  double weight;
  for (int k = 1; k <= t.restors_count; ++k) {
    const int a = t.restors_atoms(1, k), b = t.restors_atoms(2, k), c = t.restors_atoms(3, k),
              d = t.restors_atoms(4, k);
    if (!restraint_counts(weight, a, b, c, d)) continue;
    const Vec3 ba = position(b) - position(a), cb = position(c) - position(b), dc = position(d) - position(c);
    const Dihedral h = dihedral_angle(ba, cb, dc);
    if (!h.valid) continue;
    double angle = RADIAN * std::acos(clamp_cosine(h.cosine));
    if (h.sine < 0.0) angle = -angle;
    const double force = t.restors_values(1, k);
    double dt = angle - torsion_target(angle, t.restors_values(2, k), t.restors_values(3, k));
    if (dt > 180.0)
      dt -= 360.0;
    else if (dt < -180.0)
      dt += 360.0;
    double e = force * dt * dt;
    double dedphi = TWO_RADIAN * force * dt;
    if (groups) {
      e *= weight;
      dedphi *= weight;
    }
    energy += e;
    if constexpr (Gradient) {
      const Vec3 ca = position(c) - position(a), db = position(d) - position(b);
      Vec3 g[4];
      dihedral_gradient(h, ba, cb, dc, ca, db, dedphi, g);
      add_gradient(grad, a, g[0]);
      add_gradient(grad, b, g[1]);
      add_gradient(grad, c, g[2]);
      add_gradient(grad, d, g[3]);
      VirialSum v;
      add_dihedral_virial(v, ba, cb, dc, g);
      v.commit();
      if (molecule(b) != molecule(a) || molecule(c) != molecule(a) || molecule(d) != molecule(a))
        energy_components.energy_intermolecular += e;
    }
  }
}

// Distance restraints between the mass centres of two groups: neither group
// weights nor the active selection apply.
template <bool Gradient>
void group_restraints(double& energy, [[maybe_unused]] Array2<double>& grad) {
  const Restraints& t = restraints;
  const bool periodic = periodic_box.use_periodic;
  const Array1<int>& molecule = molecules.atom_molecule;
  for (int k = 1; k <= t.resgroup_count; ++k) {
    const int g1 = t.resgroup_groups(1, k), g2 = t.resgroup_groups(2, k);
    Vec3 c1, c2;
    double w1, w2;
    int first1, first2;
    group_mass_centre(g1, c1.x, c1.y, c1.z, w1, first1);
    group_mass_centre(g2, c2.x, c2.y, c2.z, w2, first2);
    const bool between = first1 != 0 && first2 != 0 && molecule(first1) != molecule(first2);
    Vec3 d = c1 - c2;
    if (periodic && between) minimage(d.x, d.y, d.z);
    const double force = t.resgroup_values(1, k);
    const double r = std::sqrt(norm2(d));
    const double dt = r - flat_bottom_target(r, t.resgroup_values(2, k), t.resgroup_values(3, k));
    const double e = force * dt * dt;
    energy += e;
    if constexpr (Gradient) {
      const double de = 2.0 * force * dt / (r == 0.0 ? 1.0 : r);
      const Vec3 g = de * d;
      const Array1<double>& mass = atom_properties.atom_mass;
      int first, last;
      if (group_span(g1, first, last)) {
        for (int p = first; p <= last; ++p) {
          const int i = atom_groups.group_atoms(p);
          add_gradient(grad, i, (mass(i) / w1) * g);
        }
      }
      if (group_span(g2, first, last)) {
        for (int p = first; p <= last; ++p) {
          const int i = atom_groups.group_atoms(p);
          add_gradient(grad, i, -((mass(i) / w2) * g));
        }
      }
      VirialSum v;
      v.add(d, g);
      v.commit();
      if (between) energy_components.energy_intermolecular += e;
    }
  }
}

// Chirality restraints on the signed volume of four atoms.
template <bool Gradient>
void chirality_restraints(double& energy, [[maybe_unused]] Array2<double>& grad) {
  const Restraints& t = restraints;
  const bool groups = atom_groups.use_groups;
  const Array1<int>& molecule = molecules.atom_molecule;
  double weight;
  for (int k = 1; k <= t.chiral_count; ++k) {
    const int a = t.chiral_atoms(1, k), b = t.chiral_atoms(2, k), c = t.chiral_atoms(3, k), d = t.chiral_atoms(4, k);
    if (!restraint_counts(weight, a, b, c, d)) continue;
    const Vec3 ad = position(a) - position(d), bd = position(b) - position(d), cd = position(c) - position(d);
    const double volume = dot(ad, cross(bd, cd));
    const double lower = std::min(t.chiral_values(2, k), t.chiral_values(3, k));
    const double upper = std::max(t.chiral_values(2, k), t.chiral_values(3, k));
    const double force = t.chiral_values(1, k);
    const double dt = volume - flat_bottom_target(volume, lower, upper);
    double e = force * dt * dt;
    double dedv = 2.0 * force * dt;
    if (groups) {
      e *= weight;
      dedv *= weight;
    }
    energy += e;
    if constexpr (Gradient) {
      const Vec3 ga = dedv * cross(bd, cd), gb = dedv * cross(cd, ad), gc = dedv * cross(ad, bd);
      add_gradient(grad, a, ga);
      add_gradient(grad, b, gb);
      add_gradient(grad, c, gc);
      add_gradient(grad, d, -(ga + gb + gc));
      VirialSum v;
      v.add(ad, ga);
      v.add(bd, gb);
      v.add(cd, gc);
      v.commit();
      if (molecule(b) != molecule(a) || molecule(c) != molecule(a) || molecule(d) != molecule(a))
        energy_components.energy_intermolecular += e;
    }
  }
}

// The wall: a repulsive shell at the wall radius around the origin.
template <bool Gradient>
void wall_restraint(double& energy, [[maybe_unused]] Array2<double>& grad) {
  const Restraints& t = restraints;
  const bool groups = atom_groups.use_groups;
  double weight;
  const int n = atom_table.atom_count;
  if (t.use_wall) {
    const double radius = t.wall_value;
    VirialSum v;
    for (int i = 1; i <= n; ++i) {
      if (!restraint_counts(weight, i)) continue;
      const Vec3 p = position(i);
      const double r = std::sqrt(norm2(p));
      const double s = radius + 2.5 - r;
      const double s2 = s * s, s6 = s2 * s2 * s2, s12 = s6 * s6;
      double e = 2048.0 / s12 - 64.0 / s6;
      if (groups) e *= weight;
      energy += e;
      if constexpr (Gradient) {
        const double rr = r == 0.0 ? 1.0 : r;
        double de = (24576.0 / s12 - 384.0 / s6) / (rr * s);
        if (groups) de *= weight;
        const Vec3 g = de * p;
        add_gradient(grad, i, g);
        v.add((s / rr) * p, g);
      }
    }
    if constexpr (Gradient) v.commit();
  }
}

// Every restraint kind adds its energy (and gradient) in turn, in the fixed
// order of the kinds; the basin, a Gaussian well between every pair of atoms,
// also adds the diagonal of its Hessian rows to diag when that is set.
template <bool Gradient>
void geometric_restraints(Array1<double>* diag = nullptr) {
  Array2<double>& grad = energy_gradient.gradient_geom;
  double& energy = energy_components.energy_geom;
  energy = 0.0;
  if constexpr (Gradient) clear_gradient(grad);
  position_restraints<Gradient>(energy, grad);
  distance_restraints<Gradient>(energy, grad);
  angle_restraints<Gradient>(energy, grad);
  torsion_restraints<Gradient>(energy, grad);
  group_restraints<Gradient>(energy, grad);
  chirality_restraints<Gradient>(energy, grad);
  basin_pairs(energy, Gradient ? &grad : nullptr, diag);
  wall_restraint<Gradient>(energy, grad);
}

// Copper ligand-field constants: cut-off (squared), reference distance,
// oxygen factor and the energy scale.
constexpr double LIGAND_CUTOFF2 = 6.25;
constexpr double LIGAND_DISTANCE = 2.06;
constexpr double OXYGEN_FACTOR = 0.4;
constexpr double LIGAND_FIELD_SCALE = 21.50037065439673;

// Angular polynomial of the ligand-copper-ligand cosine and its derivative.
inline double ligand_angular(double x) { return 2.25 * x * x * x * x - 1.5 * x * x + 0.005; }
inline double ligand_angular_slope(double x) { return 9.0 * x * x * x - 3.0 * x; }

struct Ligand {
  int atom;
  Vec3 d;     // ligand minus copper
  double r;   // |d|
  double s;   // distance strength
  double c;   // squared cosine between the copper direction and the mean bond direction
  Vec3 v, m;  // copper minus ligand; mean of the bonded atoms minus the ligand
  double vm, v2, m2;
};

// The ligands of one centre.  Their number is not limited: every nitrogen and
// oxygen within the cut-off takes part, however crowded the centre.
std::vector<Ligand> ligands;

template <bool Gradient>
void copper_ligand_field() {
  const int n = atom_table.atom_count;
  const Array1<int>& element = atom_properties.atomic_number;
  const Array1<int>& type = atom_table.atom_type;
  const Array1<double>& type_charge = prm_charge.type_charge;
  const Connectivity& conn = connectivity;
  Array2<double>& grad = energy_gradient.gradient_metal;
  double& energy = energy_components.energy_metal;
  energy = 0.0;
  if constexpr (Gradient) clear_gradient(grad);

  for (int i = 1; i <= n; ++i) {
    if (element(i) != 29) continue;
    const int ti = type(i);
    if (!type_charge.allocated() || ti < type_charge.lower() || ti > type_charge.upper() || type_charge(ti) != 2.0)
      continue;
    const Vec3 cu = position(i);
    ligands.clear();
    for (int k = 1; k <= n; ++k) {
      if (k == i || (element(k) != 7 && element(k) != 8)) continue;
      Ligand l;
      l.v = cu - position(k);
      l.v2 = norm2(l.v);
      if (l.v2 > LIGAND_CUTOFF2) continue;
      const int nb = conn.count_12(k);
      if (nb < 1) fatalstop();
      const Vec3 pk = position(k);
      Vec3 sum;
      for (int p = 1; p <= nb; ++p) sum += position(conn.list_12(p, k)) - pk;
      l.m = (1.0 / nb) * sum;
      l.m2 = norm2(l.m);
      // A ligand on top of the copper, or whose bonded atoms balance around
      // it, has no direction to align: it adds nothing.
      if (l.v2 == 0.0 || l.m2 == 0.0) continue;
      l.atom = k;
      l.vm = dot(l.v, l.m);
      l.c = l.vm * l.vm / (l.v2 * l.m2);
      l.d = -l.v;
      l.r = std::sqrt(l.v2);
      l.s = std::exp(-(l.r - LIGAND_DISTANCE));
      if (element(k) == 8) l.s *= OXYGEN_FACTOR;
      ligands.push_back(l);
    }
    const int count = static_cast<int>(ligands.size());
    double total = 0.0;
    for (int j = 0; j < count; ++j) {
      const Ligand& lj = ligands[j];
      for (int k = 0; k < count; ++k) {
        const Ligand& lk = ligands[k];
        const double x = dot(lj.d, lk.d) / (lj.r * lk.r);
        total += lj.s * lj.c * lk.s * lk.c * ligand_angular(x);
      }
    }
    if (!(total > 0.0)) continue;
    const double e = -LIGAND_FIELD_SCALE * std::sqrt(total);
    energy += e;
    if constexpr (Gradient) {
      const double b = LIGAND_FIELD_SCALE * LIGAND_FIELD_SCALE / e;
      for (int j = 0; j < count; ++j) {
        const Ligand& lj = ligands[j];
        double tau = 0.0;
        Vec3 angular;
        for (int k = 0; k < count; ++k) {
          const Ligand& lk = ligands[k];
          const double x = dot(lk.d, lj.d) / (lk.r * lj.r);
          const double wk = lk.s * lk.c;
          tau += wk * ligand_angular(x);
          angular += (wk * ligand_angular_slope(x)) * ((1.0 / (lj.r * lk.r)) * lk.d - (x / (lj.r * lj.r)) * lj.d);
        }
        // Distance dependence of the strength.
        const Vec3 gd = (-b * lj.c * tau * lj.s / lj.r) * lj.d;
        add_gradient(grad, lj.atom, gd);
        add_gradient(grad, i, -gd);
        // Ligand-copper-ligand angles.
        const Vec3 ga = (b * lj.s * lj.c) * angular;
        add_gradient(grad, lj.atom, ga);
        add_gradient(grad, i, -ga);
        // Alignment of the copper with the mean bond direction.
        const double q = b * lj.s * tau;
        const double vm_norm = lj.vm / (lj.v2 * lj.m2);
        const Vec3 dcdv = 2.0 * (vm_norm * lj.m - (lj.c / lj.v2) * lj.v);
        const Vec3 dcdm = 2.0 * (vm_norm * lj.v - (lj.c / lj.m2) * lj.m);
        add_gradient(grad, i, q * dcdv);
        add_gradient(grad, lj.atom, -(q * (dcdv + dcdm)));
        const int nb = conn.count_12(lj.atom);
        const Vec3 share = (q / nb) * dcdm;
        for (int p = 1; p <= nb; ++p) add_gradient(grad, conn.list_12(p, lj.atom), share);
      }
    }
  }
}

}  // namespace

void egeom() { geometric_restraints<false>(); }
void egeom1() { geometric_restraints<true>(); }

void egeom_gradient_diagonal(Array1<double>& diag) {
  geometric_restraints<true>(&diag);
  egeom_rows_diagonal(diag);
}

void emetal() { copper_ligand_field<false>(); }
void emetal1() { copper_ligand_field<true>(); }
void emetal2(int) {}

// The extra term is a place for a user's own energy; it is zero here.
void extra() { energy_components.energy_extra = 0.0; }
void extra1() {
  energy_components.energy_extra = 0.0;
  clear_gradient(energy_gradient.gradient_extra);
}
void extra2(int) {}

}  // namespace varnos
