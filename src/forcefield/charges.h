// Partial charges of the atoms and the list of charged sites that the charge
// terms, the charge neighbour list and the graphical link read.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct ChargeSites {
  int charge_count = 0;
  Array1<double> charge_value;         // per site: the partial charge (elementary charges)
  Array1<int> charge_atom;             // per site: its atom, ascending
  Array1<int> charge_neighbor_atom;    // per site: the atom whose 1-2 to 1-5 connections scale its pairs
  Array1<int> charge_neutral_atom;     // per site: the atom that stands for it in cut-off tests
  Array1<int> charge_site_of_atom;     // per atom: its site, 0 when uncharged
};
extern ChargeSites charge_sites;

// Partial charges by atom type, by MMFF94 formal charges and bond charge
// increments, and by keyword-file records for single atoms; then the sites
// and their neighbour and neutral groups.
void kcharge();

// Charge sites from the charge of every atom, q(1..n): the atoms of nonzero
// charge in ascending order, each standing for itself in the scaled pairs and
// the cut-off tests (kcharge() then joins some to their neighbours' groups).
void make_charge_sites(const Array1<double>& q);

// MMFF94 formal charge of an atom from its atom type and those of its bonded
// neighbours.
double mmff_formal_charge(int atom);

}  // namespace varnos
