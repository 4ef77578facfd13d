// Reciprocal-space part of the Ewald sum over point charges, by smooth
// particle-mesh Ewald:
//   E = (f/2) sum over m != 0 of exp(-pi^2 |h|^2 / alpha^2)
//       / (pi V |h|^2 Ba Bb Bc) c(m) |S(m)|^2,
// h = m1 R1 + m2 R2 + m3 R3 the wave vector of the grid point, S(m) the
// structure factor of the spread charges, Ba Bb Bc the B-spline moduli and
// c(m) = 1, or 0 for odd m1 + m2 + m3 in a truncated octahedron, or
// 1 - cos(pi L |h|) for the cube of a system without periodic boundaries,
// which also adds (f/2) (pi / (2L)) |S(0)|^2.
#pragma once

#include "ewald/ewald_setup.h"
#include "frame/arrays.h"
#include "system/periodic_box.h"

namespace varnos {

// The charges of one evaluation: atoms 1..atom_count at (x, y, z), whose
// B-spline tables are built, and sites 1..site_count of charge
// charge(s) on atom site_atom(s).
struct PmeCharges {
  int atom_count;
  const Array1<double>& x;
  const Array1<double>& y;
  const Array1<double>& z;
  int site_count;
  const Array1<int>& site_atom;
  const Array1<double>& charge;
};

// The reciprocal energy for the conversion factor f (electric / dielectric).
// The grid is left holding the transformed charges.
double pme_charge_energy(PmeState& s, GridFft& fft, double alpha, const PeriodicBox& box,
                         const PmeCharges& q, double f);
// The same energy; the reciprocal gradient of every charged atom is added to
// gradient (3, atom) and the reciprocal virial (the derivative of the energy
// with respect to a homogeneous strain of cell and positions) to virial.
double pme_charge_gradient(PmeState& s, GridFft& fft, double alpha, const PeriodicBox& box,
                           const PmeCharges& q, double f, Array2<double>& gradient, Fixed2<double, 3, 3>& virial);

// The sums over the charged sites of the system with the set-up of the run:
// the energy is added to energy_charge and, by echargepme1(), the gradient
// to gradient_charge and the virial to virial.
void echargepme();
void echargepme1();

// Stages of the sums, for callers that time or reuse them.  The convolution
// of the transformed grid: the energy and, with a virial to add to, the
// gradient form's scaling of every point by its factor.
double pme_charge_convolution(PmeState& s, double alpha, const PeriodicBox& box, double f,
                              Fixed2<double, 3, 3>* virial);
// The gradient of every charged atom from the back-transformed grid (the
// state lends its per-site work array).
void pme_charge_gather(PmeState& s, const PeriodicBox& box, const PmeCharges& q, double f,
                       Array2<double>& gradient);

}  // namespace varnos
