// The valence parameters assigned to the structure: per-item values for every
// bond, angle and torsion of the topology lists, and the term lists of the
// coupling and out-of-plane terms.  Filled during set-up, read by the energy
// terms.  Term lists are sized by what the structure produces.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

// Capacities of the term lists and their overflow messages.
constexpr int MAXIMPROP = 600000;   // improper dihedral terms
constexpr int MAXIMPTOR = 600000;   // improper torsion terms
constexpr int MAXANGANG = 600000;   // angle-angle terms

// Force constant and ideal length of every bond of bond_list (0 when undefined).
struct BondParams {
  Array1<double> bond_k;
  Array1<double> bond_length;  // Angstrom, electronegativity corrections included
  void resize(int n);
};
extern BondParams bond_params;

// Bending form, force constant, ideal angle and periodicity of every angle.
struct AngleParams {
  Array1<std::string> angle_kind;  // "HARMONIC", "FOURIER", "LINEAR" or "IN-PLANE"
  Array1<double> angle_k;
  Array1<double> angle_ideal;  // degrees; the phase shift of a "FOURIER" angle
  Array1<double> angle_fold;   // periodicity of a "FOURIER" angle, else 0
  void resize(int n);
};
extern AngleParams angle_params;

// Six Fourier terms of every torsion; each fold is (amplitude, phase in
// degrees, cosine of the phase, sine of the phase), stored (value, torsion).
struct TorsionParams {
  Array2<double> torsion_fold1, torsion_fold2, torsion_fold3, torsion_fold4, torsion_fold5, torsion_fold6;
  Array2<double>& fold(int k);
  void resize(int n);
};
extern TorsionParams torsion_params;

struct StrbndTerms {
  int strbnd_count = 0;
  Array2<int> strbnd_list;   // (3, term): angle, bond of first atom-centre, bond of last atom-centre
  Array2<double> strbnd_k;   // (2, term): constant of the first bond, of the second bond
};
extern StrbndTerms strbnd_terms;

struct UreyTerms {
  int urey_count = 0;
  Array2<int> urey_list;  // (3, term): the angle's atoms in angle order
  Array1<double> urey_k;
  Array1<double> urey_distance;  // ideal 1-3 distance, Angstrom
};
extern UreyTerms urey_terms;

struct AngangTerms {
  int angang_count = 0;
  Array2<int> angang_list;  // (2, term): two angles sharing a centre atom
  Array1<double> angang_k;
};
extern AngangTerms angang_terms;

struct OpbendTerms {
  int opbend_count = 0;
  Array1<int> opbend_list;  // the angle; its atoms are entries 1..4 of angle_atoms
  Array1<double> opbend_k;
};
extern OpbendTerms opbend_terms;

struct OpdistTerms {
  int opdist_count = 0;
  Array2<int> opdist_list;  // (4, term): centre, then its three neighbours
  Array1<double> opdist_k;
};
extern OpdistTerms opdist_terms;

struct ImpropTerms {
  int improp_count = 0;
  Array2<int> improp_list;  // (4, term): centre, then the neighbours in key order
  Array1<double> improp_k;
  Array1<double> improp_ideal;  // degrees
};
extern ImpropTerms improp_terms;

struct ImptorTerms {
  int imptor_count = 0;
  Array2<int> imptor_list;  // (4, term): two neighbours, the centre, the third neighbour
  // (4, term) each: amplitude, phase (degrees), cosine and sine of the phase
  Array2<double> imptor_fold1, imptor_fold2, imptor_fold3;
  Array2<double>& fold(int k);
};
extern ImptorTerms imptor_terms;

struct PitorsTerms {
  int pitors_count = 0;
  Array2<int> pitors_list;  // (6, term): two atoms on a, the bond a-b, two atoms on b
  Array1<double> pitors_k;
};
extern PitorsTerms pitors_terms;

struct StrtorTerms {
  int strtor_count = 0;
  Array2<int> strtor_list;  // (2, term): torsion, its central bond
  Array2<double> strtor_k;  // (3, term): 1-, 2- and 3-fold constants
};
extern StrtorTerms strtor_terms;

struct TortorTerms {
  int tortor_count = 0;
  Array2<int> tortor_list;  // (3, term): adjacent-torsion pair, grid, orientation (1 or -1)
};
extern TortorTerms tortor_terms;

// Empties every table above (used at the start of a set-up and by tests).
void reset_valence_params();

// The values of every bond and angle from its classes, as kbond() and
// kangle() assign them when their terms are on, from the parameter tables
// that those routines have filled with the keyword-file records (which they
// read whatever the switches); nothing is reported for a term that is off.
// The Still radii of the generalized-Born solvation need the ideal lengths
// and angles also when no bonded term asks for them.
void assign_bond_params();
void assign_angle_params();

}  // namespace varnos
