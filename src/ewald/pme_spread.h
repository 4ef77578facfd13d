// Spreading of sources onto the particle-mesh grid.
//
// Each routine zeroes the whole grid and then adds every site's stencil, in
// one parallel region in which each thread owns whole chunks of the grid:
// the thread of a chunk adds, for every site whose stencil reaches the chunk
// (the chunk flags of pme_chunks()), the stencil points that lie in it.  No
// point is written by two threads, and every point receives its
// contributions in increasing site order, so the grid is the same, bit for
// bit, for every thread count and chunk decomposition.
//
// Site s belongs to point site_atom(s) of the B-spline tables.
#pragma once

#include "ewald/ewald_setup.h"
#include "frame/arrays.h"

namespace varnos {

// Point charges q(s) into the real parts.
void grid_pchg(PmeState& s, int sites, const Array1<int>& site_atom, const Array1<double>& q);
// Fractional multipoles (10, site) into the real parts.
void grid_mpole(PmeState& s, int sites, const Array1<int>& site_atom, const Array2<double>& frac_mpole);
// Two sets of fractional induced dipoles (3, site): the first into the real
// parts, the second into the imaginary parts.
void grid_uind(PmeState& s, int sites, const Array1<int>& site_atom, const Array2<double>& frac_d,
               const Array2<double>& frac_p);

// The charged sites and the multipole sites of the system into pme_state.
void grid_pchg();
void grid_mpole(const Array2<double>& frac_mpole);
void grid_uind(const Array2<double>& frac_d, const Array2<double>& frac_p);

}  // namespace varnos
