// Real-space part of the Ewald sum over atomic multipoles and induced
// dipoles: every site pair within the Ewald cut-off interacts through the
// screened multipole series, minus the part of the bare interaction that the
// bonded scale factors remove; the polarisation terms carry Thole damping.
//
// The energy routines add to energy_mpole and energy_polar; the gradient
// routines also add the pair forces and torque forces to gradient_mpole and
// gradient_polar and the pair virial to virial, and return the energy of the
// pairs within one molecule, bare (unscreened), for the inter-molecular
// energy.  No atom-group weight and no active-atom test apply.
//
// The list forms run over the multipole neighbour list on the program's
// threads; the double-loop forms visit every pair under the minimum image
// and, when the cut-off needs them, every site with every site (itself
// included, at half weight) in every replica cell.
#pragma once

#include "electrostatics/torques.h"

namespace varnos {

// Resolution of the torques on one site: adds the gradient that realises the
// permanent torque tm to grad_m and that of the polarisation torque tp to
// grad_p (3 per atom, atom a at [3 (a - 1)]), and returns what it placed on
// the site's frame atoms (for the virial); torquepriv() in the program.
using SiteTorqueResolver = void (*)(int site, const double tm[3], const double tp[3], FrameAtomGradients& frame,
                                    double* grad_m, double* grad_p);

// ereal0c, ereal0d, ereal1c and ereal1d are declared in empole.h.

// Virial of the gradient contributions that a torque resolution placed on
// the frame atoms of a site: sum over its x-, y- and z-axis atoms of
// (frame atom - site atom) (x) contribution, added to v (xx, yy, zz, yx, zx,
// zy) from the lower triangle.
void add_frame_virial(int site, const FrameAtomGradients& frame, double v[6]);
// v (xx, yy, zz and the off-diagonal yx, zx, zy) into both triangles of vir.
void add_symmetric(const double v[6], Fixed2<double, 3, 3>& vir);

// Self terms of every site: -(f alpha / sqrt(pi)) (c^2 + (2 alpha^2/3) |d|^2
// + 1.6 alpha^4 Q:Q) added to energy_mpole and -(f alpha / sqrt(pi))
// (2 alpha^2 / 3) d.u (first induced set) to energy_polar.
void ewald_self_energy();
// The torque that the mean of the two induced sets exerts on each permanent
// dipole through the self field, (4 f alpha^3 / (3 sqrt(pi))) d x (u + v)/2,
// resolved into gradient_polar, with the virial of its frame-atom
// contributions.
void ewald_self_torque(SiteTorqueResolver resolve);
// Parts whose switch is off (mpole_part_weights) add nothing.
// The net-dipole term of the "VACUUM" boundary, (2 pi f / 3V) |M|^2 with
// M = sum (d + c r), and (2 pi f / 3V) M.U with U the sum of the first set,
// at the coordinates as stored; nothing with another boundary.
void ewald_boundary_energy();
// The same energies with their gradients, torques and virial.
void ewald_boundary_gradient(SiteTorqueResolver resolve);

// The gradient forms with the torque resolution of the caller's choice
// (ereal1c and ereal1d use torquepriv).  With list, the neighbour-list
// form in fixed blocks of sites on at most `threads` threads (the same bits
// on any number).
void ereal1_with(bool list, int threads, SiteTorqueResolver resolve, double& intra_energy);
// The energy forms on `threads` threads.
void ereal0_with(bool list, int threads);

}  // namespace varnos
