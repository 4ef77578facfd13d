// Van der Waals Hessian: the variant row routines that the dispatchers of
// vdw/vdw_terms.h (elj2, ebuck2, emm3hb2, ehal2, egauss2) choose by the
// smoothing method, and the diagonal of all atoms in one pass over the pairs.
//
// Each row routine adds the van der Waals second derivatives of atom i
// against every atom into hessian_rows (hessian_x, hessian_y, hessian_z),
// with the site positions taken from the reduced tables that the Hessian
// driver built (x(p) + f (x(k) - x(p)) for every atom k, p its reduction atom
// and f its factor).  Suffix A: with cut-off, taper, minimum image and
// replica cells; D: the smoothed forms, every pair at its direct distance.
#pragma once

#include "energy/energy_state.h"
#include "frame/arrays.h"

namespace varnos {

void elj2a(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred);
void elj2d(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred);
void ebuck2a(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred);
void egauss2a(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred);
void egauss2d(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred);

// Adds to diag (3 values per atom, x, y, z of atom k at 3k - 2 .. 3k) the van
// der Waals part of the Hessian diagonal of every active atom, for the
// current form and smoothing method, in one pass over the site pairs.  Equal
// to rounding to the diagonal elements that the row routines of the same
// form give each active atom (and, like them, loads the two-Gaussian fit
// under smoothing and stops for Buckingham under STOPHAT).  Does nothing
// when no atom is active.
void vdw_hessian_diagonal(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,
                          const Array1<double>& zred);

// The one-pass diagonal of each form (the rows of the atoms k with
// receives[k] != 0), as vdw_hessian_diagonal chooses it for the form in force.
#define VARNOS_VDW_DIAGONAL(name)                                                                       \
  void name(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,              \
            const Array1<double>& zred, const unsigned char* receives);
VARNOS_VDW_DIAGONAL(elj_diagonal)
VARNOS_VDW_DIAGONAL(ebuck_diagonal)
VARNOS_VDW_DIAGONAL(emm3hb_diagonal)
VARNOS_VDW_DIAGONAL(ehal_diagonal)
VARNOS_VDW_DIAGONAL(egauss_diagonal)
#undef VARNOS_VDW_DIAGONAL

namespace vdw {
// The Lennard-Jones rows of atom i (as elj2a) by the vector pass, when its
// pairs need no test: no cell or replicas, no groups, no reduced site, no
// bonded partner of i, and the packed passes on (vdw_thread_work.packed).
// Returns false, having done nothing, otherwise.
bool lennard_jones_rows_packed(int i, const Array1<double>& xred, const Array1<double>& yred,
                               const Array1<double>& zred);

// The Lennard-Jones rows of the atoms of one Hessian on several threads at
// once: lennard_jones_rows_prepare, once before them, packs the sites from
// the reduced tables when the rows of every atom go by the vector pass and
// returns the threads that the rows of that many atoms may use (0: they
// cannot run concurrently, the atoms' rows go one by one through the row
// routine); lennard_jones_rows_into then adds the rows of atom i to the row
// set h, as elj2a adds them to hessian_rows, and may run for different atoms
// at once.
int lennard_jones_rows_prepare(int rows, const Array1<double>& xred, const Array1<double>& yred,
                               const Array1<double>& zred);
void lennard_jones_rows_into(int i, HessianRows& h);
}  // namespace vdw

}  // namespace varnos
