#include "energy/energy.h"

#include <cmath>

#include "energy/energy_state.h"
#include "energy/terms.h"
#include "forcefield/ff_settings.h"
#include "forcefield/term_switches.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"

namespace varnos {

EnergyComponents energy_components;
EnergyGradient energy_gradient;

double& EnergyComponents::slot(int k) {
  double* const slots[ENERGY_SLOTS] = {&energy_bond,   &energy_angle,  &energy_strbnd, &energy_urey,   &energy_angang,
                                       &energy_opbend, &energy_opdist, &energy_improp, &energy_imptor, &energy_tors,
                                       &energy_pitors, &energy_strtor, &energy_tortor, &energy_vdw,    &energy_charge,
                                       &energy_chgdpl, &energy_dipole, &energy_mpole,  &energy_polar,  &energy_rxnfld,
                                       &energy_solv,   &energy_metal,  &energy_geom,   &energy_extra};
  return *slots[k - 1];
}

Array2<double>& EnergyGradient::slot(int k) {
  Array2<double>* const slots[ENERGY_SLOTS] = {
      &gradient_bond,   &gradient_angle,  &gradient_strbnd, &gradient_urey,   &gradient_angang, &gradient_opbend,
      &gradient_opdist, &gradient_improp, &gradient_imptor, &gradient_tors,   &gradient_pitors, &gradient_strtor,
      &gradient_tortor, &gradient_vdw,    &gradient_charge, &gradient_chgdpl, &gradient_dipole, &gradient_mpole,
      &gradient_polar,  &gradient_rxnfld, &gradient_solv,   &gradient_metal,  &gradient_geom,   &gradient_extra};
  return *slots[k - 1];
}

void EnergyGradient::resize(int n) {
  gradient_total.assign(3, n, 0.0);
  for (int k = 1; k <= ENERGY_SLOTS; ++k) slot(k).assign(3, n, 0.0);
}

namespace {

// Preparation shared by both dispatchers: whole molecules into the cell,
// current neighbour lists, the plain cell without replicas (each term with a
// cut-off asks for the replicas it needs), Born radii and the pi-system turn.
void prepare_evaluation() {
  if (periodic_box.use_periodic && !fold_control.fold_suppressed) foldmols();
  if (cutoff_settings.use_lists) listupdate();
  replica(0.0);
  if (term_switches.born_radii_term) bornradii();
  if (term_switches.pisystem_term) piupdate();
}

// Sum of the 24 components, added in slot order.
double component_sum() {
  double total = energy_components.slot(1);
  for (int k = 2; k <= ENERGY_SLOTS; ++k) total += energy_components.slot(k);
  return total;
}

// Sets an (axis, atom) array to zero for n atoms, sizing it when its shape differs.
void zero_array(Array2<double>& a, int n) {
  if (!a.allocated() || a.size1() != 3 || a.size2() != n)
    a.assign(3, n, 0.0);
  else
    a.fill(0.0);
}

// Sets an array to zero unless it already is (a read costs less than a write).
void clear_if_written(Array2<double>& a, int n) {
  if (!a.allocated() || a.size1() != 3 || a.size2() != n) {
    a.assign(3, n, 0.0);
    return;
  }
  const double* p = a.data();
  for (long k = 0, size = 3L * n; k < size; ++k) {
    if (p[k] != 0.0) {
      a.fill(0.0);
      return;
    }
  }
}

// The energy-only and the energy-and-gradient routine of the current van der
// Waals form (the five names are distinct, so at most one form matches), or
// none when the form names no routine.
struct VdwRoutines {
  void (*energy)() = nullptr;
  void (*gradient)() = nullptr;
};
VdwRoutines vdw_routines() {
  const std::string& form = vdw_settings.vdwtype;
  if (form == "LENNARD-JONES") return {elj, elj1};
  if (form == "BUCKINGHAM") return {ebuck, ebuck1};
  if (form == "MM3-HBOND") return {emm3hb, emm3hb1};
  if (form == "BUFFERED-14-7") return {ehal, ehal1};
  if (form == "GAUSSIAN") return {egauss, egauss1};
  return {};
}

// The slots whose energy-and-gradient routine GRADIENT calls under the current
// switches; the van der Waals slot only when the form names one of the five.
void called_slots(bool* called) {
  TermSwitches& s = term_switches;
  for (int k = 1; k <= ENERGY_SLOTS; ++k) called[k] = s.slot(k);
  called[14] = s.vdwterm && vdw_routines().gradient != nullptr;
  called[18] = called[19] = s.mpoleterm || s.polarizeterm;
}

}  // namespace

double energy() {
  for (int k = 1; k <= ENERGY_SLOTS; ++k) energy_components.slot(k) = 0.0;
  prepare_evaluation();

  const TermSwitches& s = term_switches;
  if (s.bondterm) ebond();
  if (s.angleterm) eangle();
  if (s.strbndterm) estrbnd();
  if (s.ureyterm) eurey();
  if (s.angangterm) eangang();
  if (s.opbendterm) eopbend();
  if (s.opdistterm) eopdist();
  if (s.impropterm) eimprop();
  if (s.imptorsterm) eimptor();
  if (s.torsionterm) etors();
  if (s.pitorsterm) epitors();
  if (s.strtorterm) estrtor();
  if (s.tortorterm) etortor();
  if (s.vdwterm) {
    if (const VdwRoutines vdw = vdw_routines(); vdw.energy) vdw.energy();
  }
  if (s.chargeterm) echarge();
  if (s.chgdplterm) echgdpl();
  if (s.dipoleterm) edipole();
  if (s.mpoleterm || s.polarizeterm) empole();
  if (s.rxnfieldterm) erxnfld();
  if (s.solvateterm) esolv();
  // The restraints come before the copper term here.
  if (s.restrainterm) egeom();
  if (s.metalterm) emetal();
  if (s.extraterm) extra();

  energy_components.energy_total = component_sum();
  if (std::isnan(energy_components.energy_total)) {
    write_message(" ENERGY  --  Illegal Value for the Total Potential Energy");
    fatalstop();
  }
  return energy_components.energy_total;
}

void gradient(double& e, Array2<double>& derivs) {
  const int n = atom_table.atom_count;
  EnergyGradient& g = energy_gradient;
  // Slots whose routine runs are cleared for it; the arrays of the others are
  // only checked, since they are zero unless something wrote them since.
  bool called[ENERGY_SLOTS + 1];
  called_slots(called);
  for (int k = 1; k <= ENERGY_SLOTS; ++k) {
    energy_components.slot(k) = 0.0;
    if (called[k])
      zero_array(g.slot(k), n);
    else
      clear_if_written(g.slot(k), n);
  }
  g.virial.fill(0.0);
  energy_components.energy_intermolecular = 0.0;
  prepare_evaluation();

  const TermSwitches& s = term_switches;
  if (s.bondterm) ebond1();
  if (s.angleterm) eangle1();
  if (s.strbndterm) estrbnd1();
  if (s.ureyterm) eurey1();
  if (s.angangterm) eangang1();
  if (s.opbendterm) eopbend1();
  if (s.opdistterm) eopdist1();
  if (s.impropterm) eimprop1();
  if (s.imptorsterm) eimptor1();
  if (s.torsionterm) etors1();
  if (s.pitorsterm) epitors1();
  if (s.strtorterm) estrtor1();
  if (s.tortorterm) etortor1();
  if (s.vdwterm && called[14]) vdw_routines().gradient();
  if (s.chargeterm) echarge1();
  if (s.chgdplterm) echgdpl1();
  if (s.dipoleterm) edipole1();
  if (s.mpoleterm || s.polarizeterm) empole1();
  if (s.rxnfieldterm) erxnfld1();
  if (s.solvateterm) esolv1();
  if (s.metalterm) emetal1();
  if (s.restrainterm) egeom1();
  if (s.extraterm) extra1();

  energy_components.energy_total = component_sum();
  e = energy_components.energy_total;

  // Total gradient: the term arrays added in slot order.  A term routine may
  // have resized its own array; every array holds n atoms here.
  zero_array(g.gradient_total, n);
  if (!derivs.allocated() || derivs.size1() != 3 || derivs.size2() != n) derivs.assign(3, n, 0.0);
  // The arrays of slots whose routine did not run are zero, and adding a zero
  // changes a sum at most from -0 to +0; so the called slots are added in
  // slot order and one +0 is added at the end when any slot was left out,
  // which gives the sum over all 24 slots bit for bit.
  double* total = g.gradient_total.data();
  const long size = 3L * n;
  bool started = false, skipped = false;
  for (int k = 1; k <= ENERGY_SLOTS; ++k) {
    if (!called[k]) {
      skipped = true;
      continue;
    }
    const double* term = g.slot(k).data();
    if (!started) {
      for (long p = 0; p < size; ++p) total[p] = term[p];
      started = true;
    } else {
      for (long p = 0; p < size; ++p) total[p] += term[p];
    }
  }
  if (skipped)
    for (long p = 0; p < size; ++p) total[p] += 0.0;
  double* out = derivs.data();
  for (long p = 0; p < size; ++p) out[p] = total[p];

  if (std::isnan(e)) {
    write_message(" GRADIENT  --  Illegal Value for the Total Potential Energy");
    fatalstop();
  }
}

}  // namespace varnos
