#include "energy/term_table.h"

#include "energy/terms.h"
#include "forcefield/valence_params.h"

namespace varnos {

namespace {

using K = HessianTermKind;
using C = EnergyComponents;
using G = EnergyGradient;

constexpr HessianTermKind kBond[] = {K::bond}, kAngle[] = {K::angle}, kStrbnd[] = {K::strbnd},
                          kUrey[] = {K::urey}, kAngang[] = {K::angang}, kOpbend[] = {K::opbend},
                          kOpdist[] = {K::opdist}, kImprop[] = {K::improp}, kImptor[] = {K::imptor},
                          kTors[] = {K::tors}, kPitors[] = {K::pitors}, kStrtor[] = {K::strtor},
                          kTortor[] = {K::tortor};
// The restraint kinds whose rows stay with their atoms (the wall reaches only
// the atom itself; group restraints and the basin reach every atom).
constexpr HessianTermKind kRestraints[] = {K::respos, K::resdist, K::resangle, K::restors, K::chiral};

constexpr RowReach kLocal = RowReach::term_atoms, kEvery = RowReach::every_atom;

// The pi-orbital torsions stay switched on without any term; the extra term
// is a place for a user's own energy and evaluates nothing here.
bool pitors_work() { return pitors_terms.pitors_count > 0; }
bool no_work() { return false; }

}  // namespace

// clang-format off
const TermRow term_table[ENERGY_SLOTS] = {
  {"Bond", 0, 1, &C::energy_bond, &G::gradient_bond, ebond, ebond1, ebond2, nullptr, nullptr, kLocal, kBond},
  {"Angle", 0, 2, &C::energy_angle, &G::gradient_angle, eangle, eangle1, eangle2, nullptr, nullptr, kLocal, kAngle},
  {"StretchBend", 0, 3, &C::energy_strbnd, &G::gradient_strbnd, estrbnd, estrbnd1, estrbnd2, nullptr, nullptr, kLocal, kStrbnd},
  {"UreyBradley", 0, 4, &C::energy_urey, &G::gradient_urey, eurey, eurey1, eurey2, nullptr, nullptr, kLocal, kUrey},
  {"AngleAngle", 0, 5, &C::energy_angang, &G::gradient_angang, eangang, eangang1, eangang2, nullptr, nullptr, kLocal, kAngang},
  {"OutOfPlaneBend", 0, 6, &C::energy_opbend, &G::gradient_opbend, eopbend, eopbend1, eopbend2, nullptr, nullptr, kLocal, kOpbend},
  {"OutOfPlaneDistance", 0, 7, &C::energy_opdist, &G::gradient_opdist, eopdist, eopdist1, eopdist2, nullptr, nullptr, kLocal, kOpdist},
  {"ImproperDihedral", 0, 8, &C::energy_improp, &G::gradient_improp, eimprop, eimprop1, eimprop2, nullptr, nullptr, kLocal, kImprop},
  {"ImproperTorsion", 0, 9, &C::energy_imptor, &G::gradient_imptor, eimptor, eimptor1, eimptor2, nullptr, nullptr, kLocal, kImptor},
  {"Torsion", 0, 10, &C::energy_tors, &G::gradient_tors, etors, etors1, etors2, nullptr, nullptr, kLocal, kTors},
  {"PiOrbitalTorsion", 0, 11, &C::energy_pitors, &G::gradient_pitors, epitors, epitors1, epitors2, nullptr, nullptr, kLocal, kPitors, pitors_work},
  {"StretchTorsion", 0, 12, &C::energy_strtor, &G::gradient_strtor, estrtor, estrtor1, estrtor2, nullptr, nullptr, kLocal, kStrtor},
  {"TorsionTorsion", 0, 13, &C::energy_tortor, &G::gradient_tortor, etortor, etortor1, etortor2, nullptr, nullptr, kLocal, kTortor},
  {"VanDerWaals", 0, 14, &C::energy_vdw, &G::gradient_vdw, evdw, evdw1, evdw2, evdw_diagonal, evdw_gradient_diagonal, kEvery, {}, nullptr, nullptr, evdw2_prepare_concurrent, evdw2_concurrent},
  {"Charge", 0, 15, &C::energy_charge, &G::gradient_charge, echarge, echarge1, echarge2, echarge_diagonal, echarge_gradient_diagonal, kEvery, {}},
  {"ChargeDipole", 0, 16, &C::energy_chgdpl, &G::gradient_chgdpl, echgdpl, echgdpl1, echgdpl2, nullptr, nullptr, kEvery, {}},
  {"Dipole", 0, 17, &C::energy_dipole, &G::gradient_dipole, edipole, edipole1, edipole2, nullptr, nullptr, kEvery, {}},
  // The multipole routines also fill the polarisation slot.
  {"Multipole", 19, 18, &C::energy_mpole, &G::gradient_mpole, empole, empole1, empole2, empole2_diagonal, nullptr, kEvery, {}, nullptr, empole2_diagonal_applies},
  {"Polarization", 0, 18, &C::energy_polar, &G::gradient_polar, nullptr, nullptr, nullptr, nullptr, nullptr, kEvery, {}},
  {"ReactionField", 0, 20, &C::energy_rxnfld, &G::gradient_rxnfld, erxnfld, erxnfld1, erxnfld2, nullptr, nullptr, kEvery, {}},
  {"Solvation", 0, 21, &C::energy_solv, &G::gradient_solv, esolv, esolv1, esolv2, esolv_diagonal, esolv_gradient_diagonal, kEvery, {}},
  {"Metal", 0, 22, &C::energy_metal, &G::gradient_metal, emetal, emetal1, emetal2, nullptr, nullptr, kLocal, {}},
  {"Restraint", 0, 23, &C::energy_geom, &G::gradient_geom, egeom, egeom1, egeom2, egeom_diagonal, egeom_gradient_diagonal, RowReach::restraints, kRestraints},
  {"Extra", 0, 24, &C::energy_extra, &G::gradient_extra, extra, extra1, extra2, nullptr, nullptr, kLocal, {}, no_work},
};
// clang-format on

const int energy_order[ENERGY_SLOTS] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                        13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 22, 24};
const int gradient_order[ENERGY_SLOTS] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
const int hessian_order[ENERGY_SLOTS] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

bool routines_run(int slot) {
  const TermRow& row = term_row(slot);
  if (row.energy_gradient == nullptr) return false;
  const TermSwitches& s = term_switches;
  return (s.slot(slot) || (row.also_on != 0 && s.slot(row.also_on))) && (row.has_work == nullptr || row.has_work());
}

bool slot_runs(int slot) { return routines_run(term_row(slot).filled_by); }

}  // namespace varnos

double& varnos::EnergyComponents::slot(int k) { return this->*term_row(k).component; }
varnos::Array2<double>& varnos::EnergyGradient::slot(int k) { return this->*term_row(k).gradient; }
