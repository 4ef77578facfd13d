// Per-atom tables of the implicit-solvation models: solvation radii and
// surface coefficients, Born and Kirkwood constants, cavity and dispersion
// parameters, hydrophobic sites, and the element radius tables shared by the
// Born, Kirkwood and Poisson-Boltzmann set-ups.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Capacity of the per-type solvation radii of GKR records.
constexpr int SOLV_MAXTYPE = 5000;

struct SolvationAtoms {
  Array1<double> type_solvation_radius;  // per atom type 1..5000 (GKR)
  Array1<double> solvation_radius;       // Angstrom
  Array1<double> solvation_asp;          // atomic solvation parameter / surface coefficient
  Array1<double> cavity_radius, dispersion_radius, dispersion_coeff;
  Array1<double> hpmf_radius, hpmf_weight;
  int hpmf_count = 0;
  Array1<int> hpmf_atom;          // per hydrophobic site, ascending
  Array1<double> descreen_scale;  // Born and Kirkwood descreening factor
  Array1<double> obc_alpha, obc_beta, obc_gamma;
  Array1<double> gb_atom_f;  // solute volume (cubic Angstrom)
  Array1<double> gb_atom_a;  // Still self and 1-2, 1-3 terms
  Array2<double> gb_pair_1, gb_pair_2, gb_pair_3;  // ACE class-pair constants
  double gk_mixing = 2.455;                       // Kirkwood pair-distance constant
  double still_p1 = 0.0, still_p2 = 0.0, still_p3 = 0.0, still_p4 = 0.0, still_p5 = 0.0;
  // Sizes every per-atom table for n atoms (values zero) and the type table.
  void resize(int n);
};
extern SolvationAtoms solvation_atoms;

// Born radius of every atom, written by bornradii().
struct BornRadii {
  Array1<double> born_radius;
  Array1<double> born_chain_factor;  // dR factor of the method (tanh rescaling of OBC, else 1)
  Array1<double> born_deriv;         // dE/dR of the solvation terms, per atom
  Array1<double> born_deriv_polar;   // dE/dR of the induced-dipole part
};

extern BornRadii born_radii;

// Element radius tables (Angstrom) and the descreening table.
double macromodel_radius(int atom);
double bondi_radius(int atomic_number);
double amoeba_radius(int atom);
double tomasi_correction(int atom);
double descreen_of_element(int atomic_number);

}  // namespace varnos
