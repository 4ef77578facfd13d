// Site-pair selection shared by the polarisation solvation energy and its
// gradient: activity, atom-group weight, minimum image, cut-off and Thole
// damping of one pair of multipole sites.
#pragma once

#include "electrostatics/thole_damping.h"

namespace varnos {

// A site counts as active when its atom or any of its frame atoms is.
bool polsolv_site_active(int s);

// One selected pair: r from the first site's atom to the second's (minimum
// image), its square and length, the group weight and the damping factors.
struct PolsolvPair {
  double r[3];
  double r2, rr, weight;
  TholeFactors damp;
};

// Whether the pair of sites i (activity usei) and k counts, within the
// squared cut-off cut2; fills `p` when it does.
bool polsolv_pair(int i, int k, bool usei, double cut2, PolsolvPair& p);

// Adds the polarisation solvation energy to energy_solv and its gradient to
// gradient_solv: pair forces and torques of the solvated d and p sets minus
// those of the vacuum sets, the torques resolved through the local frames.
void epolsolv1();

}  // namespace varnos
