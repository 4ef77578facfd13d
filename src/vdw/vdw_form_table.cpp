/*
 * Maps the van der Waals form in force to a row of function pointers and sends energy, gradient
 * and Hessian requests through it. The Hessian rows and diagonal take their site positions from
 * hessian_reduced_sites, which must be filled first.
 */
#include "vdw/vdw_form_table.h"

#include "energy/hessian.h"
#include "energy/terms.h"
#include "system/smoothing.h"
#include "vdw/vdw_hessian.h"
#include "vdw/vdw_terms.h"

namespace varnos {

namespace {

// One row per form, in the order of VdwForm.
const VdwFormRoutines kFormRoutines[kVdwFormCount] = {
    {elj, elj1, elj2, elj_diagonal, VdwTail::lennard_jones},
    {ebuck, ebuck1, ebuck2, ebuck_diagonal, VdwTail::exp6},
    {emm3hb, emm3hb1, emm3hb2, emm3hb_diagonal, VdwTail::exp6},
    {ehal, ehal1, ehal2, ehal_diagonal, VdwTail::buffered},
    {egauss, egauss1, egauss2, egauss_diagonal, VdwTail::none},
};

}  // namespace

// The form is the row index, unchecked, so a new form needs its row at the matching position.
const VdwFormRoutines& vdw_form_routines(VdwForm form) { return kFormRoutines[static_cast<int>(form)]; }

void evdw() { current_vdw_routines().energy(); }
void evdw1() { current_vdw_routines().energy_gradient(); }

void evdw2(int i) {
  const ReducedSites& r = hessian_reduced_sites;
  current_vdw_routines().rows(i, r.xred, r.yred, r.zred);
}

int evdw2_prepare_concurrent(int rows) {
  // The rows of the plain Lennard-Jones form alone (elj2a), by its vector pass.
  const PotentialSmoothing& s = potential_smoothing;
  // elj2 itself branches on the smoothing flags, so the pointer match alone would not prove that
  // the plain rows apply.
  if (current_vdw_routines().rows != elj2 || s.use_stophat || s.use_smoothing) return 0;
  const ReducedSites& r = hessian_reduced_sites;
  return vdw::lennard_jones_rows_prepare(rows, r.xred, r.yred, r.zred);
}

// Call only after evdw2_prepare_concurrent returned a nonzero count.
void evdw2_concurrent(int i, HessianRows& h) { vdw::lennard_jones_rows_into(i, h); }

void evdw_diagonal(Array1<double>& diag) {
  const ReducedSites& r = hessian_reduced_sites;
  vdw_hessian_diagonal(diag, r.xred, r.yred, r.zred);
}

}  // namespace varnos
