#include "system/molecules.h"

#include <cmath>
#include <algorithm>

#include "frame/run_control.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/images.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

Molecules molecules;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  molecules = Molecules{};
});

}  // namespace

namespace {

int find_root(Array1<int>& parent, int i) {
  while (parent(i) != i) {
    parent(i) = parent(parent(i));
    i = parent(i);
  }
  return i;
}

}  // namespace

// Molecules are the connected components of the bond graph, numbered in the
// order of their lowest atom; the atoms of each are listed in ascending order.
void molecules_setup() {
  Molecules& m = molecules;
  const int n = atom_table.atom_count;
  m.molecule_count = 0;
  m.atom_molecule.assign(n, 0);
  m.molecule_atoms.assign(n, 0);
  m.molecule_range.assign(2, n, 0);
  m.molecule_mass.assign(n, 0.0);

  // Union of every listed bond, whichever atom lists it.
  Array1<int> parent(n);
  for (int i = 1; i <= n; ++i) parent(i) = i;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= connectivity.count_12(i); ++j) {
      const int a = find_root(parent, i);
      const int b = find_root(parent, connectivity.list_12(j, i));
      if (a != b) parent(std::max(a, b)) = std::min(a, b);
    }
  }
  // The root of each component is its lowest atom, so numbering the roots in
  // ascending order numbers the molecules by their lowest atoms.
  for (int i = 1; i <= n; ++i) {
    const int root = find_root(parent, i);
    if (root == i) m.atom_molecule(i) = ++m.molecule_count;
    else m.atom_molecule(i) = m.atom_molecule(root);
  }

  Array1<int> size(m.molecule_count, 0);
  for (int i = 1; i <= n; ++i) ++size(m.atom_molecule(i));
  int position = 0;
  for (int k = 1; k <= m.molecule_count; ++k) {
    m.molecule_range(1, k) = position + 1;
    m.molecule_range(2, k) = position;
    position += size(k);
  }
  for (int i = 1; i <= n; ++i) {
    const int k = m.atom_molecule(i);
    m.molecule_atoms(++m.molecule_range(2, k)) = i;
  }

  Array1<double>& mass = atom_properties.atom_mass;
  bool all_zero = true;
  for (int i = 1; i <= n; ++i)
    if (mass(i) != 0.0) all_zero = false;
  if (all_zero)
    for (int i = 1; i <= n; ++i) mass(i) = 1.0;

  m.total_mass = 0.0;
  for (int k = 1; k <= m.molecule_count; ++k) {
    double sum = 0.0;
    for (int j = m.molecule_range(1, k); j <= m.molecule_range(2, k); ++j) sum += mass(m.molecule_atoms(j));
    m.molecule_mass(k) = sum;
    m.total_mass += sum;
  }
}

// Moves each molecule by whole cell vectors so that its mass-weighted centre
// lies in the central cell.  A molecule without mass is placed by its
// geometric centre.
void foldmols() {
  const Molecules& m = molecules;
  const PeriodicBox& b = periodic_box;
  const Array1<double>& mass = atom_properties.atom_mass;
  Array1<double>& x = atom_table.x;
  Array1<double>& y = atom_table.y;
  Array1<double>& z = atom_table.z;
  for (int k = 1; k <= m.molecule_count; ++k) {
    const int first = m.molecule_range(1, k), last = m.molecule_range(2, k);
    const bool weighted = m.molecule_mass(k) != 0.0;
    double xm = 0.0, ym = 0.0, zm = 0.0;
    for (int j = first; j <= last; ++j) {
      const int i = m.molecule_atoms(j);
      const double w = weighted ? mass(i) : 1.0;
      xm += w * x(i);
      ym += w * y(i);
      zm += w * z(i);
    }
    const double total = weighted ? m.molecule_mass(k) : static_cast<double>(last - first + 1);
    if (total == 0.0) continue;
    xm /= total;
    ym /= total;
    zm /= total;

    double u, v, w;
    to_lattice(xm, ym, zm, u, v, w);
    u = fold_component(u, b.box_length(1), b.half_box_length(1));
    v = fold_component(v, b.box_length(2), b.half_box_length(2));
    w = fold_component(w, b.box_length(3), b.half_box_length(3));
    if (b.box_octahedron) octahedron_corner(u, v, w);
    double xf, yf, zf;
    from_lattice(u, v, w, xf, yf, zf);
    const double dx = xf - xm, dy = yf - ym, dz = zf - zm;
    for (int j = first; j <= last; ++j) {
      const int i = m.molecule_atoms(j);
      x(i) += dx;
      y(i) += dy;
      z(i) += dz;
    }
  }
}

}  // namespace varnos
