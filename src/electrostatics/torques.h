// Torques on multipole sites turned into gradient contributions on the site
// atom and its frame atoms.
//
// A torque t on a site is minus the derivative of the energy with respect to
// a rotation of the site's global multipoles.  Moving the frame atoms rotates
// the local frame, so the torque is carried by gradient contributions g_a on
// the site atom and its z-, x- and y-axis atoms; they sum to zero, and for
// the "Z-then-X", "Bisector" and "3-Fold" frames sum_a (r(a) - r(site)) x g_a
// = -t.  The "Z-then-X", "Bisector", "Z-Bisect" and "Z-Only" contributions are
// the closed forms of the torque resolution table; the "3-Fold" ones are the
// chain rule through the frame construction itself (the z axis along the sum
// of the three bond directions, the x axis the x bond made orthogonal to it).
//
// Degenerate geometry (a bond of zero length, collinear frame atoms) never
// gives a non-number: a factor whose length or sine is zero adds nothing.
//
// "Z-Only" sites take three draws of the program-wide random generator per
// call, in one block under a lock, so that the routines may run on several
// threads at once.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Gradient contributions on the x-, y- and z-axis atoms of a site (zero for an
// axis its frame does not use); the site atom receives minus their sum.
struct FrameAtomGradients {
  double x[3] = {0.0, 0.0, 0.0};
  double y[3] = {0.0, 0.0, 0.0};
  double z[3] = {0.0, 0.0, 0.0};
};

// Adds the contributions of torque t1 to gradient_mpole and those of t2 to
// gradient_polar; frame receives the frame-atom contributions of both.
void torquesite(int site, const double t1[3], const double t2[3], FrameAtomGradients& frame);

// As torquesite, into the caller's gradient arrays: grad1 and grad2 hold 3
// doubles per atom, atom a at [3 (a - 1)].  Safe to call on several threads
// with thread-private arrays.
void torquepriv(int site, const double t1[3], const double t2[3], FrameAtomGradients& frame, double* grad1,
                double* grad2);

// As torquepriv, with the frame-atom contributions of each torque apart.
void torquepriv_parts(int site, const double t1[3], const double t2[3], FrameAtomGradients& frame1,
                      FrameAtomGradients& frame2, double* grad1, double* grad2);

// Resolves torques(1..3, site) of every site 1..mpole_count in order and adds
// the contributions to gradient (3, atom).
void torqueall(const Array2<double>& torques, Array2<double>& gradient);

}  // namespace varnos
