// The atom centres seen by the surface and volume routines.  The routines take
// their positions, radii, weights and probe as arguments, so each can be run
// on a hand-made set of spheres; the spelled-out entry points read atom_table
// and active_atoms and hand them on.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct SpherePositions {
  int n = 0;
  const Array1<double>* x = nullptr;  // 1..n, Angstrom
  const Array1<double>* y = nullptr;
  const Array1<double>* z = nullptr;
  // Active flags indexed by atom (entry 0 unused); nullptr: every atom active.
  const Array1<bool>* active = nullptr;

  double xi(int i) const { return (*x)(i); }
  double yi(int i) const { return (*y)(i); }
  double zi(int i) const { return (*z)(i); }
  bool is_active(int i) const { return active == nullptr || (*active)(i); }
};

// Positions over given coordinate tables and active flags (nullptr: all active).
inline SpherePositions sphere_positions(const Array1<double>& x, const Array1<double>& y, const Array1<double>& z,
                                        const Array1<bool>* active) {
  SpherePositions p;
  p.n = static_cast<int>(x.size());
  p.x = &x;
  p.y = &y;
  p.z = &z;
  p.active = active;
  return p;
}

// The coordinates of atom_table and the flags of active_atoms.
SpherePositions atom_table_positions();

}  // namespace varnos
