// Variant routines of the van der Waals forms, chosen by the dispatchers of
// vdw/vdw_terms.h (elj, elj1, ebuck, ...) by the smoothing method and the pair
// search: suffix A the double loop with the replica pass, B the method of
// lights, C the neighbour list; the energy-only smoothed variants carry D
// (elj0d, egauss0d), the energy-and-gradient ones their own names
// (elj1stophat, elj1smooth, ebuck1smooth, egauss1s).  Each variant sets
// energy_vdw (and, with gradient, gradient_vdw) and adds to the virial and
// the inter-molecular energy.
#pragma once

namespace varnos {

void elj0a();
void elj0b();
void elj0c();
void elj0d();
void elj1a();
void elj1b();
void elj1c();
void elj1stophat();
void elj1smooth();

void ebuck0a();
void ebuck0b();
void ebuck0c();
void ebuck1a();
void ebuck1b();
void ebuck1c();
void ebuck1smooth();

void emm3hb0a();
void emm3hb0b();
void emm3hb0c();
void emm3hb1a();
void emm3hb1b();
void emm3hb1c();

void ehal0a();
void ehal0b();
void ehal0c();
void ehal1a();
void ehal1b();
void ehal1c();

void egauss0a();
void egauss0b();
void egauss0c();
void egauss0d();
void egauss1a();
void egauss1b();
void egauss1c();
void egauss1s();

// Long-range correction of a periodic system beyond the taper start: the
// energy, and with evcorr1 also the virial value for each diagonal element.
void evcorr(double& energy);
void evcorr1(double& energy, double& virial);

// The two-Gaussian fits that stand for the Lennard-Jones and Buckingham forms
// under potential smoothing: gauss_term_count 2, terms 1 and 2 overwritten.
void load_lennard_jones_fit();
void load_buckingham_fit();

}  // namespace varnos
