// Generalized Born set-up: solvation radii, descreening and OBC constants,
// the Still volumes and self terms, and the ACE radii, volumes and class-pair
// constants.
#include <algorithm>
#include <cmath>
#include <string>

#include "forcefield/assignment_frame.h"
#include "forcefield/ksolv_setup.h"
#include "forcefield/mechanic.h"
#include "forcefield/solvation_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/ff_settings.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Fills the shared solvation_atoms arrays with the constants of the Born-radius method named in
// solvation_settings. kborn sets descreening factors, atomic solvation parameters and radii, then
// calls kbornmethod, which derives the method's own constants from those radii. STILL and ACE both
// keep atomic volumes in gb_atom_f, so the meaning of that array depends on the method. Missing
// values are reported atom by atom, bond by bond or angle by angle, and the loops go on, so one
// run lists them all. check_solvation_radii is a separate test on the charged atoms.
int element(int atom) { return atom_properties.atomic_number(atom); }
int neighbors(int atom) { return connectivity.count_12(atom); }
int neighbor(int k, int atom) { return connectivity.list_12(k, atom); }

// An oxygen bonded to this one atom only.
bool terminal_oxygen(int atom) { return element(atom) == 8 && neighbors(atom) == 1; }

// ACE radius and volume of an atom by its element and bonding (0, 0 for an
// element outside the table).
void ace_radius_volume(int i, double& R, double& V) {
  const int c = neighbors(i);
  int h = 0;
  // The hydrogen count h and the bond count c together pick the carbon and nitrogen volumes below.
  for (int k = 1; k <= c; ++k) h += element(neighbor(k, i)) == 1;
  R = 0.0;
  V = 0.0;
  switch (element(i)) {
    case 1: {
      R = 1.468, V = 13.071;
      // An unbonded hydrogen keeps the defaults; leaving here also avoids asking for a first
      // neighbor that does not exist.
      if (c == 0) break;
      const int x = neighbor(1, i);
      const int zx = element(x), cx = neighbors(x);
      // The order matters: nitrogen with four bonds must be tested before the general nitrogen or
      // oxygen case. Hydrogen on a three-bonded nitrogen gets 0.6 and 9.901; on an element not
      // listed it keeps 1.468 and 13.071.
      if (zx == 6 && cx == 4) V = 11.895;
      else if (zx == 6 && cx == 3) V = 13.242;
      else if (zx == 7 && cx == 4) R = 0.6, V = 9.138;
      else if (zx == 7 || zx == 8) R = 0.6, V = 9.901;
      else if (zx == 16) V = 11.0;
      break;
    }
    case 6: {
      R = 2.49, V = 7.0;
      if (c == 4) {
        // With four bonds only the volume varies: three hydrogens give 3.042, while none or four
        // give 7.0.
        V = h == 3 ? 3.042 : h == 2 ? 3.743 : h == 1 ? 4.38 : 7.0;
      } else if (c == 3) {
        if (h == 1) R = 2.1, V = 7.482;
        else if (h == 0) R = 2.1, V = 8.288;
        // Runs after the hydrogen cases and overrides them: a carbon with one hydrogen and a
        // terminal oxygen ends with 7.139, not 7.482.
        for (int k = 1; k <= c; ++k)
          if (terminal_oxygen(neighbor(k, i))) R = 2.1, V = 7.139;
      }
      // A rounded mass of 13, 14 or 15 replaces whatever the bonding chose; an ordinary carbon
      // rounds to 12 and keeps it.
      const long mass = std::lround(atom_properties.atom_mass(i));
      if (mass == 15) R = 2.165, V = 33.175;
      else if (mass == 14) R = 2.235, V = 20.862;
      else if (mass == 13) {
        if (c == 2) R = 2.1, V = 20.329;
        else R = 2.365, V = 11.784;
      }
      break;
    }
    case 7: {
      R = 1.6, V = 6.0;
      if (c == 4) {
        V = h == 3 ? 2.549 : h == 2 ? 3.304 : 6.0;
      } else if (c == 3) {
        // The flag is set when a bonded carbon carries a terminal oxygen, which takes a search two
        // bonds out from the nitrogen.
        bool amide = false;
        for (int k = 1; k <= c; ++k) {
          const int x = neighbor(k, i);
          if (element(x) != 6) continue;
          for (int m = 1; m <= neighbors(x); ++m)
            if (terminal_oxygen(neighbor(m, x))) amide = true;
        }
        if (amide) V = h == 0 ? 7.189 : h == 1 ? 6.03 : h == 2 ? 5.693 : 6.0;
        else V = h == 2 ? 5.677 : 6.0;
      }
      break;
    }
    case 8: {
      R = 1.6, V = 12.0;
      if (c == 1) {
        if (element(neighbor(1, i)) == 15) {
          V = 17.202;
        } else {
          V = 13.532;
          // A second terminal oxygen two bonds away raises the volume, so each oxygen of a
          // carboxylate gets 15.4 and a lone carbonyl oxygen 13.532.
          for (int k = 1; k <= connectivity.count_13(i); ++k)
            if (terminal_oxygen(connectivity.list_13(k, i))) V = 15.4;
        }
      } else if (c == 2) {
        V = 10.642;
        for (int k = 1; k <= c; ++k)
          if (element(neighbor(k, i)) == 15) V = 11.416;
      }
      break;
    }
    case 12: R = 1.0, V = 15.235; break;
    case 15: R = 1.89, V = 6.131; break;
    case 16: {
      R = 1.89, V = 17.232;
      for (int k = 1; k <= c; ++k)
        if (element(neighbor(k, i)) == 16) V = 18.465;
      break;
    }
    case 26: R = 0.65, V = 9.951; break;
    default: break;
  }
}

// Still volumes and self, 1-2 and 1-3 terms.  A bond or angle without an
// ideal value is reported as undefined (abort flag) and left out.
void still_terms() {
  SolvationAtoms& a = solvation_atoms;
  const int n = atom_table.atom_count;
  const Array1<double>& R = a.solvation_radius;
  const Array1<double>& length = bond_params.bond_length;

  HeadingBlock bonds(" Undefined Bond Stretching Parameters :",
                     " Type" + fmt::X(13) + "Atom Names" + fmt::X(11) + "Atom Classes");
  // Marks the bonds without a usable length, so that the loops below neither divide by it nor
  // build a distance from it.
  Array1<bool> bad_bond(bond_list.bond_count, false);
  for (int b = 1; b <= bond_list.bond_count; ++b) {
    if (length(b) > 0.0) continue;
    const int ia = bond_list.bond_atoms(1, b), ib = bond_list.bond_atoms(2, b);
    bad_bond(b) = true;
    report_undefined(bonds, true, {ia, ib},
                     " Bond  " + fmt::X(5) + atom_label(ia) + atom_label(ib) + fmt::X(7) +
                         class_columns({atom_properties.atom_class(ia), atom_properties.atom_class(ib)}, 5));
  }

  for (int i = 1; i <= n; ++i) {
    const double ri = R(i);
    // Starts from the volume of the full sphere and takes off one spherical cap for each bonded
    // neighbor.
    double v = 4.1887902047863905 * ri * ri * ri;
    for (int k = 1; k <= neighbors(i); ++k) {
      const int b = bond_list.atom_bonds(k, i);
      if (bad_bond(b)) continue;
      const double rk = R(neighbor(k, i));
      const double d = 1.01 * length(b);
      // Height of the cap that the neighbor's sphere cuts from this one. With both radii 2.0 and a
      // length of 1.5, d is 1.515, t is 1.2425, and the cap removes about 7.69 of the sphere's
      // 33.51.
      const double t = ri * (1.0 + (rk * rk - ri * ri - d * d) / (2.0 * ri * d));
      v -= 1.0471975511965976 * t * t * (3.0 * ri - t);
    }
    a.gb_atom_f(i) = v;
  }
  const double electric = charge_settings.electric;
  const double offset = solvation_settings.dielectric_offset;
  // A plain assignment, so values from an earlier set-up are dropped before the bond and angle
  // loops add to them.
  for (int i = 1; i <= n; ++i) a.gb_atom_a(i) = -0.5 * electric / (R(i) - offset + a.still_p1);
  for (int b = 1; b <= bond_list.bond_count; ++b) {
    if (bad_bond(b)) continue;
    const int ia = bond_list.bond_atoms(1, b), ib = bond_list.bond_atoms(2, b);
    const double d4 = std::pow(length(b), 4);
    // Each atom receives the volume of its partner, not its own, which is why all volumes must be
    // finished before this loop.
    a.gb_atom_a(ia) += a.still_p2 * a.gb_atom_f(ib) / d4;
    a.gb_atom_a(ib) += a.still_p2 * a.gb_atom_f(ia) / d4;
  }

  HeadingBlock angles(" Undefined Angle Bending Parameters :",
                      " Type" + fmt::X(18) + "Atom Names" + fmt::X(19) + "Atom Classes");
  for (int j = 1; j <= angle_list.angle_count; ++j) {
    const int ia = angle_list.angle_atoms(1, j), ib = angle_list.angle_atoms(2, j), ic = angle_list.angle_atoms(3, j);
    const int b1 = bond_between(ib, ia), b2 = bond_between(ib, ic);
    // Tested before the bonds, so a missing angle value is reported even where one of its bonds is
    // undefined too.
    if (angle_params.angle_ideal(j) == 0.0) {
      report_undefined(angles, true, {ia, ib, ic},
                       " Angle " + fmt::X(5) + atom_label(ia) + atom_label(ib) + atom_label(ic) + fmt::X(7) +
                           class_columns({atom_properties.atom_class(ia), atom_properties.atom_class(ib),
                                          atom_properties.atom_class(ic)},
                                         5));
      continue;
    }
    if (bad_bond(b1) || bad_bond(b2)) continue;
    // Weight of the 1-3 pair: 1 in an open chain, 0 when the end atoms are bonded to each other
    // (the bond loop has counted them), 0.5 when they share a second neighbor, as in a
    // four-membered ring.
    double w = 1.0;
    for (int k = 1; k <= neighbors(ia); ++k) {
      const int m = neighbor(k, ia);
      if (m == ic) w = 0.0;
      else if (m != ib && bond_between(m, ic) != 0) w = 0.5;
    }
    const double d1 = length(b1), d2 = length(b2);
    const double theta = angle_params.angle_ideal(j) * 0.017453292519943295;
    // Squared end-to-end distance by the law of cosines. Two lengths of 1.5 at 120 degrees give
    // 6.75; squaring it below yields the fourth power that the bond terms use as well.
    const double s = d1 * d1 + d2 * d2 - 2.0 * d1 * d2 * std::cos(theta);
    a.gb_atom_a(ia) += a.still_p3 * w * a.gb_atom_f(ic) / (s * s);
    a.gb_atom_a(ic) += a.still_p3 * w * a.gb_atom_f(ia) / (s * s);
  }
}

// ACE volume of every atom from the ACE table.  An atom whose element has no
// ACE values is reported (abort flag).
void ace_volumes() {
  SolvationAtoms& a = solvation_atoms;
  bool any_missing = false;
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    double R = 0.0, V = 0.0;
    ace_radius_volume(i, R, V);
    a.gb_atom_f(i) = V;
    // The table radius is only tested here; solvation_radius keeps the value the calling model
    // gave it.
    if (R <= 0.0 || V <= 0.0) {
      write_message(" KBORN  --  No ACE Radius and Volume for Atom" + fmt::I(i, 6) + " of Atomic Number" +
                    fmt::I(element(i), 4));
      any_missing = true;
    }
  }
  if (any_missing) output_control.abort_flag = true;
}

// ACE class-pair constants from the solvation radii and the ACE volumes.  An
// atom without a positive radius or volume is left out of the tables.
void ace_pair_tables() {
  SolvationAtoms& a = solvation_atoms;
  const int n = atom_table.atom_count;
  int maxclass = 0;
  // The tables are indexed by class, so they need the largest class in use, not the number of
  // atoms.
  for (int i = 1; i <= n; ++i) maxclass = std::max(maxclass, atom_properties.atom_class(i));
  a.gb_pair_1.assign(maxclass, maxclass, 0.0);
  a.gb_pair_2.assign(maxclass, maxclass, 0.0);
  a.gb_pair_3.assign(maxclass, maxclass, 0.0);
  constexpr double c2 = 0.6681679418714731, c3 = 11.136655993663416;
  for (int i = 1; i <= n; ++i) {
    const int I = atom_properties.atom_class(i);
    const double Ri = a.solvation_radius(i);
    if (I <= 0 || Ri <= 0.0) continue;
    for (int k = 1; k <= n; ++k) {
      const int K = atom_properties.atom_class(k);
      const double Rk = a.solvation_radius(k), Vk = a.gb_atom_f(k);
      if (K <= 0 || Rk <= 0.0 || Vk <= 0.0) continue;
      // The floor of 1.2 applies unless Ri is more than 1.2 times Rk. Equal radii give alpha 1.2
      // and tau about 2.26; above the floor alpha * Rk equals Ri and tau is always about 1.571.
      const double alpha = std::max(1.2, Ri / Rk);
      const double tau = 1.5707963267948966 * alpha * alpha * Rk * Rk / (Ri * Ri);
      const double u = 1.0 / (1.0 + 2.0 * tau);
      const double q = tau * std::sqrt(u);
      const double Q = q - std::atan(q);
      const double s = alpha * alpha * Rk * Rk;
      // An atom paired with itself uses a form without Vk; two different atoms scale with the
      // volume of k.
      const double p1 = k != i ? 0.10132118364233778 * Vk * Q / (s * s)
                               : 0.4244131815783876 * Q / (Ri * std::pow(alpha, 4));
      const double p2 = 3.0 * s * Q / ((2.0 / (1.0 + tau) + 3.0 - u) * q - 4.0 * std::atan(q));
      const double p3 = c2 * Ri / (1.0 - (c3 * Ri / Vk) * p1 * p2 * std::sqrt(p2));
      a.gb_pair_1(I, K) = p1;
      a.gb_pair_2(I, K) = p2;
      a.gb_pair_3(I, K) = p3;
    }
  }
}

}  // namespace

void kborn() {
  SolvationAtoms& a = solvation_atoms;
  const std::string& method = solvation_settings.born_radius_type;
  const int n = atom_table.atom_count;
  if (method == "HCT" || method == "OBC")
    for (int i = 1; i <= n; ++i) a.descreen_scale(i) = descreen_of_element(element(i));
  // A negative value means the method has no parameter of its own, and solvation_asp is then left
  // as it was.
  double asp = -1.0;
  if (method == "ONION") asp = 0.0072;
  else if (method == "STILL") asp = 0.0049;
  else if (method == "HCT" || method == "OBC") asp = 0.0054;
  else if (method == "ACE") asp = 0.003;
  if (asp >= 0.0)
    for (int i = 1; i <= n; ++i) a.solvation_asp(i) = asp;
  for (int i = 1; i <= n; ++i) {
    double R = macromodel_radius(i), V = 0.0;
    // Only the radius is kept; the volume is looked up again in ace_volumes, which also reports
    // missing entries.
    if (method == "ACE") ace_radius_volume(i, R, V);
    a.solvation_radius(i) = R;
  }
  // Must follow the radius loop, since the Still and ACE constants are computed from
  // solvation_radius.
  kbornmethod();
}

void kbornmethod() {
  SolvationAtoms& a = solvation_atoms;
  const std::string& method = solvation_settings.born_radius_type;
  if (method == "STILL") {
    a.still_p1 = 0.073, a.still_p2 = 0.921, a.still_p3 = 6.211, a.still_p4 = 15.236, a.still_p5 = 1.254;
    // With its term off, the assignment reports nothing; the ideal values
    // it leaves undefined are reported below.
    if (!term_switches.bondterm) {
      assign_bond_params();
      // Switches the term off again whatever the assignment did to it: the lengths are wanted
      // here, not the energy term.
      term_switches.bondterm = false;
    }
    if (!term_switches.angleterm) {
      assign_angle_params();
      term_switches.angleterm = false;
    }
    still_terms();
  }
  if (method == "OBC")
    for (int i = 1; i <= atom_table.atom_count; ++i) a.obc_alpha(i) = 1.0, a.obc_beta(i) = 0.8, a.obc_gamma(i) = 4.85;
  if (method == "ACE") {
    // The pair tables read the volumes from gb_atom_f, so this call has to come first.
    ace_volumes();
    ace_pair_tables();
  }
}

void check_solvation_radii() {
  const std::string& m = solvation_settings.born_radius_type;
  if (!term_switches.born_radii_term) return;
  const bool offset = m == "ONION" || m == "HCT" || m == "OBC";
  const ChargeSites& cs = charge_sites;
  for (int s = 1; s <= cs.charge_count; ++s) {
    const int i = cs.charge_atom(s);
    // The test uses the radius the method works with: 0.05 less an offset of 0.09 is -0.04 and is
    // reported, though 0.05 alone would pass.
    double r = solvation_atoms.solvation_radius(i);
    if (offset) r -= solvation_settings.dielectric_offset;
    if (r > 0.0) continue;
    write_message(" KSOLV  --  Charged Atom" + fmt::I(i, 6) + " has No Positive Born Radius");
    output_control.abort_flag = true;
  }
}

}  // namespace varnos
