// Test support: a small solute of ours in the shared tables (positions,
// classes with their van der Waals radius and well depth, elements, bonds and
// the 1-3 .. 1-5 lists built from them, every atom active, the solvation
// gradient sized, each atom its own molecule), with every table it touches
// restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "energy/energy.h"
#include "forcefield/param_tables.h"
#include "forcefield/solvation_tables.h"
#include "support/finite_difference.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/molecules.h"
#include "system/nonbonded_sites.h"
#include "system/topology.h"

namespace varnos::testing {

struct SoluteAtom {
  double x, y, z;
  int cls = 1;
  int element = 6;
};

class SoluteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_atoms_ = atom_table;
    saved_properties_ = atom_properties;
    saved_active_ = active_atoms;
    saved_connectivity_ = connectivity;
    saved_vdw_ = prm_vdw_types;
    saved_settings_ = solvation_settings;
    saved_solvation_ = solvation_atoms;
    saved_molecules_ = molecules;
  }
  void TearDown() override {
    atom_table = saved_atoms_;
    atom_properties = saved_properties_;
    active_atoms = saved_active_;
    connectivity = saved_connectivity_;
    prm_vdw_types = saved_vdw_;
    solvation_settings = saved_settings_;
    solvation_atoms = saved_solvation_;
    molecules = saved_molecules_;
  }

  // Places the atoms and bonds (pairs of atom numbers) in the shared tables.
  void place(const std::vector<SoluteAtom>& atoms, const std::vector<std::pair<int, int>>& bonds = {}) {
    const int n = static_cast<int>(atoms.size());
    atom_table.resize(n);
    atom_table.atom_count = n;
    atom_properties.resize(n);
    active_atoms.atom_active.assign(n, true);
    active_atoms.atom_active.resize(0, n);
    active_atoms.atom_active(0) = false;
    active_atoms.active_count = n;
    for (int i = 1; i <= n; ++i) {
      const SoluteAtom& a = atoms[i - 1];
      atom_table.x(i) = a.x;
      atom_table.y(i) = a.y;
      atom_table.z(i) = a.z;
      atom_properties.atom_class(i) = a.cls;
      atom_properties.atomic_number(i) = a.element;
    }
    molecules.atom_molecule.assign(n, 0);
    for (int i = 1; i <= n; ++i) molecules.atom_molecule(i) = i;
    molecules.molecule_count = n;
    connectivity = Connectivity{};
    connectivity.resize(n);
    for (const auto& [i, k] : bonds) {
      connectivity.list_12(++connectivity.count_12(i), i) = k;
      connectivity.list_12(++connectivity.count_12(k), k) = i;
    }
    attach();
    solvation_atoms = SolvationAtoms{};
    solvation_atoms.resize(n);
    energy_gradient.gradient_solv.assign(3, n, 0.0);
  }

  // Gives a class its van der Waals radius and well depth.
  static void vdw_class(int cls, double radius, double epsilon) {
    prm_vdw_types.prm_vdw_radius(cls) = radius;
    prm_vdw_types.prm_vdw_epsilon(cls) = epsilon;
  }

  // The gradient that a routine adds to gradient_solv, starting from zero.
  template <class F>
  static Array2<double> solvation_gradient(F&& routine) {
    energy_gradient.gradient_solv.assign(3, atom_table.atom_count, 0.0);
    routine();
    return energy_gradient.gradient_solv;
  }

 private:
  AtomTable saved_atoms_;
  AtomProperties saved_properties_;
  ActiveAtoms saved_active_;
  Connectivity saved_connectivity_;
  PrmVdwTypes saved_vdw_;
  SolvationSettings saved_settings_;
  SolvationAtoms saved_solvation_;
  Molecules saved_molecules_;
};

}  // namespace varnos::testing
