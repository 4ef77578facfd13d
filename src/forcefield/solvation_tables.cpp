/*
 * Holds the shared per-atom solvation tables and picks element radii, radius corrections and
 * descreening factors. The tables are sized by resize() and filled elsewhere; the lookups write
 * nothing. Some choose by atomic number alone, others take an atom index and read its element and
 * bonded neighbours, so the atom properties and the 1-2 lists must be set up before they are
 * called.
 */
#include "forcefield/solvation_tables.h"

#include "frame/run_control.h"
#include "system/atom_properties.h"
#include "system/topology.h"

namespace varnos {

SolvationAtoms solvation_atoms;
BornRadii born_radii;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  solvation_atoms = SolvationAtoms{};
  born_radii = BornRadii{};
});

}  // namespace

// Clears the per-atom values even when n is unchanged, so fill the tables after this call. The ACE
// pair constants, the Still parameters and gk_mixing are not touched.
void SolvationAtoms::resize(int n) {
  for (Array1<double>* a : {&solvation_radius, &solvation_asp, &cavity_radius, &dispersion_radius,
                            &dispersion_coeff, &hpmf_radius, &hpmf_weight, &descreen_scale, &obc_alpha, &obc_beta,
                            &obc_gamma, &gb_atom_f, &gb_atom_a})
    a->assign(n, 0.0);
  hpmf_atom.assign(n, 0);
  hpmf_count = 0;
  // Indexed by atom type, not by atom, so it is sized once and later calls keep the radii stored
  // in it.
  if (!type_solvation_radius.allocated()) type_solvation_radius.assign(SOLV_MAXTYPE, 0.0);
}

namespace {

int element(int atom) { return atom_properties.atomic_number(atom); }
int neighbors(int atom) { return connectivity.count_12(atom); }
int neighbor(int k, int atom) { return connectivity.list_12(k, atom); }
// The 0 for an unbonded atom matches no element the callers test for, so a lone hydrogen gets
// their general hydrogen radius.
int first_neighbor_element(int atom) { return neighbors(atom) > 0 ? element(neighbor(1, atom)) : 0; }
int carbon_neighbors(int atom) {
  int c = 0;
  for (int k = 1; k <= neighbors(atom); ++k) c += element(neighbor(k, atom)) == 6;
  return c;
}

}  // namespace

double macromodel_radius(int i) {
  const int c = neighbors(i);
  switch (element(i)) {
    case 1: {
      const int z = first_neighbor_element(i);
      // The first listed neighbour decides: 1.15 on nitrogen, 1.05 on oxygen, otherwise 1.25.
      return z == 7 ? 1.15 : z == 8 ? 1.05 : 1.25;
    }
    case 3: return 1.432;
    case 6: return c == 3 ? 1.875 : c == 2 ? 1.825 : 1.9;
    case 7: return c == 4 ? 1.625 : c == 1 ? 1.6 : 1.7063;
    case 8: return c == 1 ? 1.48 : 1.535;
    case 9: return 1.47;
    case 10: return 1.39;
    case 11: return 1.992;
    case 12: case 18: return 1.7;
    case 14: return 1.8;
    case 15: return 1.87;
    case 16: return 1.775;
    case 17: return 1.735;
    case 19: return 2.123;
    case 20: return 1.817;
    case 35: return 1.9;
    case 36: return 1.812;
    case 37: return 2.26;
    case 53: return 2.1;
    case 54: return 1.967;
    case 55: return 2.507;
    case 56: return 2.188;
    default: return 2.0;
  }
}

// Takes an atomic number, not an atom index as the neighbouring radius functions do. Number 0
// gives a zero radius, while unlisted elements get 2.0.
double bondi_radius(int z) {
  switch (z) {
    case 0: return 0.0;
    case 1: return 1.2;
    case 2: return 1.4;
    case 5: return 1.8;
    case 6: return 1.7;
    case 7: return 1.55;
    case 8: return 1.52;
    case 9: return 1.47;
    case 10: return 1.54;
    case 14: return 2.1;
    case 15: return 1.8;
    case 16: return 1.8;
    case 17: return 1.75;
    case 18: return 1.88;
    case 34: return 1.9;
    case 35: return 1.85;
    case 36: return 2.02;
    case 53: return 1.98;
    case 54: return 2.16;
    default: return 2.0;
  }
}

double amoeba_radius(int i) {
  const int c = neighbors(i);
  switch (element(i)) {
    case 1: {
      const int z = first_neighbor_element(i);
      return z == 7 ? 1.1 : z == 8 ? 1.05 : 1.32;
    }
    case 3: return 1.5;
    case 6: {
      if (c == 3) return 2.05;
      // One nitrogen or oxygen neighbour is enough to shrink a four-bonded carbon to 1.75; without
      // one it falls through to 2.0. Three-bonded carbon has already returned 2.05 whatever its
      // neighbours.
      if (c == 4)
        for (int k = 1; k <= c; ++k) {
          const int z = element(neighbor(k, i));
          if (z == 7 || z == 8) return 1.75;
        }
      return 2.0;
    }
    case 7: return 1.6;
    case 8: return c == 2 ? 1.45 : 1.55;
    case 9: return 1.54;
    case 10: return 1.46;
    case 11: return 2.09;
    case 12: case 18: return 1.79;
    case 14: return 1.89;
    case 15: return 1.96;
    case 16: return 1.86;
    case 17: return 1.82;
    case 19: return 2.23;
    case 20: return 1.91;
    case 35: return 2.0;
    case 36: return 1.9;
    case 37: return 2.26;
    case 53: return 2.37;
    case 54: return 2.07;
    case 55: return 2.63;
    case 56: return 2.3;
    default: return 2.0;
  }
}

// Correction of a Bondi radius by the atom's bonding, formed from the
// neighbour lists; where several neighbours set a value the last one decides.
double tomasi_correction(int i) {
  const int c = neighbors(i);
  const int nc = carbon_neighbors(i);
  double d = 0.0;
  switch (element(i)) {
    case 1:
      for (int k = 1; k <= c; ++k) {
        const int x = neighbor(k, i);
        switch (element(x)) {
          case 6:
            // A hydrogen on carbon is corrected by what else that carbon bonds to. Order matters:
            // nitrogen then oxygen in the list ends at -0.1, oxygen then nitrogen at -0.05.
            for (int m = 1; m <= neighbors(x); ++m) {
              const int z = element(neighbor(m, x));
              if (z == 7) d = -0.05;
              if (z == 8) d = -0.1;
            }
            break;
          case 7: d = -0.25; break;
          case 8: d = -0.4; break;
          case 16: d = -0.1; break;
          default: break;
        }
      }
      return d;
    case 6:
      d = c == 2 ? -0.03 : c == 3 ? 0.02 : c == 4 ? 0.05 : 0.0;
      // With four bonds, two of them to carbon, d is 0.05 - 0.14 = -0.09.
      d -= 0.07 * nc;
      for (int k = 1; k <= c; ++k) {
        const int x = neighbor(k, i);
        const int z = element(x);
        // These values replace the sum above instead of adding to it. A nitrogen with one or two
        // neighbours leaves d as it was.
        if (z == 7 && neighbors(x) == 4) d = -0.2;
        if (z == 7 && neighbors(x) == 3) d = -0.25;
        if (z == 8) d = -0.2;
      }
      return d;
    // Three neighbours, two of them carbon, give -0.1 - 0.48 = -0.58.
    case 7: return c == 3 ? -0.1 - 0.24 * nc : -0.2 - 0.16 * nc;
    case 8:
      // Here it matters only whether a carbon is attached, not how many.
      if (c == 2) return nc > 0 ? -0.36 : -0.21;
      return -0.25;
    case 16: return -0.03 - 0.1 * nc;
    default: return 0.0;
  }
}

double descreen_of_element(int z) {
  switch (z) {
    case 1: case 8: return 0.85;
    case 6: return 0.72;
    case 7: return 0.79;
    case 9: case 26: return 0.88;
    case 15: return 0.86;
    case 16: return 0.96;
    default: return 0.8;
  }
}

}  // namespace varnos
