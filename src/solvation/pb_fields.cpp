// Fields and induced dipoles under Poisson-Boltzmann solvation.  The set-up
// stops every run that selects such a model (this version carries no
// solver), so these routines serve the solver hooks' exchange alone.
#include "solvation/pb_fields.h"

#include "forcefield/pb_interface.h"
#include "polarization/induce.h"
#include "solvation/gk_fields.h"
#include "solvation/pb_terms.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

// Adds column mpole_atom(s) of the per-atom field to column s of `field`.
void add_atom_field(const Array2<double>& atom_field, Array2<double>& field) {
  const MpoleSites& m = mpole_sites;
  for (int s = 1; s <= m.mpole_count; ++s) {
    const int a = m.mpole_atom(s);
    for (int j = 1; j <= 3; ++j) field(j, s) += atom_field(j, a);
  }
}

}  // namespace

void dirfieldpb(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                Array2<double>& field_solv_p) {
  dirfield_vacuum(field_d, field_p, field_solv_d, field_solv_p);
  pbenergy();
  add_atom_field(pb_solvation.pb_perm_a, field_solv_d);
  add_atom_field(pb_solvation.pb_perm_a, field_solv_p);
}

void mutfieldpb(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                Array2<double>& field_solv_p) {
  mutfield_vacuum(field_d, field_p, field_solv_d, field_solv_p);
  const int n = atom_table.atom_count;
  size_pb_results(n);
  PbSolvation& pb = pb_solvation;
  pb.pb_field_d.fill(0.0);
  pb.pb_field_p.fill(0.0);
  Array2<double> atom_solv_d(3, n, 0.0), atom_solv_p(3, n, 0.0);
  const MpoleSites& m = mpole_sites;
  for (int s = 1; s <= m.mpole_count; ++s) {
    const int a = m.mpole_atom(s);
    for (int j = 1; j <= 3; ++j) {
      atom_solv_d(j, a) = induced_dipoles.induced_solv_d(j, s);
      atom_solv_p(j, a) = induced_dipoles.induced_solv_p(j, s);
    }
  }
  apbsfieldd(atom_solv_d, pb.pb_field_d);
  apbsfieldp(atom_solv_p, pb.pb_field_p);
  add_atom_field(pb.pb_field_d, field_solv_d);
  add_atom_field(pb.pb_field_p, field_solv_p);
}

void inducepb() {
  clear_induced_sets(true);
  if (!term_switches.polarizeterm || !term_switches.solvateterm) return;
  induce_continuum(dirfieldpb, mutfieldpb);
}

}  // namespace varnos
