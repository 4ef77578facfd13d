// The Lennard-Jones double loop of a system without a cell and the
// neighbour-list loop as blocks of partners in vector loops, on all threads
// above a work size: the same energy, gradient, virial and inter-molecular
// energy as the scalar loops to rounding (the outer atom's sums are added per
// block).
#pragma once

namespace varnos::vdw {

// Whether the system has no cell shape and no replicas (every pair at its
// direct distance in the double loop).
bool lennard_jones_cluster_blocks();
// The double loop's outputs, energy alone or with the gradient.
void lennard_jones_cluster(bool gradient);
// The neighbour-list loop's outputs, energy alone or with the gradient.
void lennard_jones_list(bool gradient);

}  // namespace varnos::vdw
