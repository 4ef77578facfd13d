/*
 * Maps each energy slot to its routines, energy component, gradient array and Hessian reach, and
 * decides from that table which routines run. Rows marked by_registration start with null
 * routines, and register_term_routines has to fill them before a dispatcher asks about such a slot
 * while it is switched on. routines_run judges a slot's own routines; slot_runs puts the same
 * question to the slot that fills it. The slot accessors of EnergyComponents and EnergyGradient
 * read the same rows, so a row's position in the table is its slot number.
 */
#include "energy/term_table.h"

#include <string>

#include "energy/terms.h"
#include "forcefield/valence_params.h"
#include "frame/registered_routine.h"

namespace varnos {

namespace {

using K = HessianTermKind;
using C = EnergyComponents;
using G = EnergyGradient;

// These arrays need static storage: the kinds field of a row is a span, which points at them
// without owning a copy.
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
// As has_work of slot 24 this makes routines_run(24) false even with the switch on.
bool no_work() { return false; }

}  // namespace

namespace {

// The rows of the slots whose routines come by registration start without
// them (their last field).
// clang-format off
constinit TermRow term_table[ENERGY_SLOTS] = {
  {{ebond, ebond1, ebond2}, "Bond", 0, 1, &C::energy_bond, &G::gradient_bond, kLocal, kBond},
  {{eangle, eangle1, eangle2}, "Angle", 0, 2, &C::energy_angle, &G::gradient_angle, kLocal, kAngle},
  {{estrbnd, estrbnd1, estrbnd2}, "StretchBend", 0, 3, &C::energy_strbnd, &G::gradient_strbnd, kLocal, kStrbnd},
  {{eurey, eurey1, eurey2}, "UreyBradley", 0, 4, &C::energy_urey, &G::gradient_urey, kLocal, kUrey},
  {{eangang, eangang1, eangang2}, "AngleAngle", 0, 5, &C::energy_angang, &G::gradient_angang, kLocal, kAngang},
  {{eopbend, eopbend1, eopbend2}, "OutOfPlaneBend", 0, 6, &C::energy_opbend, &G::gradient_opbend, kLocal, kOpbend},
  {{eopdist, eopdist1, eopdist2}, "OutOfPlaneDistance", 0, 7, &C::energy_opdist, &G::gradient_opdist, kLocal, kOpdist},
  {{eimprop, eimprop1, eimprop2}, "ImproperDihedral", 0, 8, &C::energy_improp, &G::gradient_improp, kLocal, kImprop},
  {{eimptor, eimptor1, eimptor2}, "ImproperTorsion", 0, 9, &C::energy_imptor, &G::gradient_imptor, kLocal, kImptor},
  {{etors, etors1, etors2}, "Torsion", 0, 10, &C::energy_tors, &G::gradient_tors, kLocal, kTors},
  {{epitors, epitors1, epitors2, nullptr, nullptr, pitors_work}, "PiOrbitalTorsion", 0, 11, &C::energy_pitors, &G::gradient_pitors, kLocal, kPitors},
  {{estrtor, estrtor1, estrtor2}, "StretchTorsion", 0, 12, &C::energy_strtor, &G::gradient_strtor, kLocal, kStrtor},
  {{etortor, etortor1, etortor2}, "TorsionTorsion", 0, 13, &C::energy_tortor, &G::gradient_tortor, kLocal, kTortor},
  {{}, "VanDerWaals", 0, 14, &C::energy_vdw, &G::gradient_vdw, kEvery, {}, true},
  {{}, "Charge", 0, 15, &C::energy_charge, &G::gradient_charge, kEvery, {}, true},
  {{}, "ChargeDipole", 0, 16, &C::energy_chgdpl, &G::gradient_chgdpl, kEvery, {}, true},
  {{}, "Dipole", 0, 17, &C::energy_dipole, &G::gradient_dipole, kEvery, {}, true},
  // The multipole routines also fill the polarisation slot.
  {{}, "Multipole", 19, 18, &C::energy_mpole, &G::gradient_mpole, kEvery, {}, true},
  {{}, "Polarization", 0, 18, &C::energy_polar, &G::gradient_polar, kEvery, {}},
  {{}, "ReactionField", 0, 20, &C::energy_rxnfld, &G::gradient_rxnfld, kEvery, {}, true},
  {{}, "Solvation", 0, 21, &C::energy_solv, &G::gradient_solv, kEvery, {}, true},
  {{emetal, emetal1, emetal2}, "Metal", 0, 22, &C::energy_metal, &G::gradient_metal, kLocal, {}},
  {{egeom, egeom1, egeom2, egeom_diagonal, egeom_gradient_diagonal}, "Restraint", 0, 23, &C::energy_geom, &G::gradient_geom, RowReach::restraints, kRestraints},
  {{extra, extra1, extra2, nullptr, nullptr, no_work}, "Extra", 0, 24, &C::energy_extra, &G::gradient_extra, kLocal, {}},
};
// clang-format on

}  // namespace

// Slots count from 1 and the array from 0: slot 18 reads element 17, the Multipole row.
const TermRow& term_row(int slot) { return term_table[slot - 1]; }

void register_term_routines(int slot, const TermRoutines& routines) {
  TermRow& row = term_table[slot - 1];
  // Assigning through the base-class reference replaces the routines alone; name, filled_by, the
  // member pointers and by_registration keep their values.
  TermRoutines& held = row;
  // A non-null energy_gradient marks a row as already filled, so a set to be registered must
  // provide it. Registering an identical set again passes; a different set, or any set for a row
  // that has its routines in the table, does not.
  if (!row.by_registration || (held.energy_gradient != nullptr && !(held == routines)))
    routine_registered_twice("ENERGY", std::string("the ") + row.name + " Term");
  held = routines;
}

// Entries are slot numbers, not array indices, and go to term_row unchanged.
const int energy_order[ENERGY_SLOTS] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                        13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 22, 24};
const int gradient_order[ENERGY_SLOTS] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
const int hessian_order[ENERGY_SLOTS] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// With only the Polarization switch on, slot 18 still runs, because its also_on is 19. Slot 19
// itself gives false, having no routines of its own.
bool routines_run(int slot) {
  const TermRow& row = term_row(slot);
  const TermSwitches& s = term_switches;
  const bool on = s.slot(slot) || (row.also_on != 0 && s.slot(row.also_on));
  // Tested before has_work, and silent for a slot that is off, so a program may leave unused terms
  // unregistered. Slot 19 also ends here without a message, since it is not by_registration.
  if (row.energy_gradient == nullptr) {
    if (on && row.by_registration) routine_not_registered("ENERGY", std::string("the ") + row.name + " Term");
    return false;
  }
  // has_work is asked last and only for a slot that is on: with slot 11 on but pitors_count 0, the
  // result is false.
  return on && (row.has_work == nullptr || row.has_work());
}

// filled_by differs from the slot itself only for 19, which names 18, so Polarization counts as
// running whenever the Multipole routines do.
bool slot_runs(int slot) { return routines_run(term_row(slot).filled_by); }

}  // namespace varnos

// The row holds a pointer to member, applied here to this object, so the reference is valid only
// as long as the object is.
double& varnos::EnergyComponents::slot(int k) { return this->*term_row(k).component; }
varnos::Array2<double>& varnos::EnergyGradient::slot(int k) { return this->*term_row(k).gradient; }
