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

}  // namespace varnos
