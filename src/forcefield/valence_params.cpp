/*
 * Defines the global valence tables, sizes those held per bond, angle and torsion, and returns all
 * of them to their empty start-up state. The fold accessors let callers loop over Fourier terms by
 * number although each term is a separate array.
 */
#include "forcefield/valence_params.h"

#include "frame/run_control.h"

namespace varnos {

BondParams bond_params;
AngleParams angle_params;
TorsionParams torsion_params;
StrbndTerms strbnd_terms;
UreyTerms urey_terms;
AngangTerms angang_terms;
OpbendTerms opbend_terms;
OpdistTerms opdist_terms;
ImpropTerms improp_terms;
ImptorTerms imptor_terms;
PitorsTerms pitors_terms;
StrtorTerms strtor_terms;
TortorTerms tortor_terms;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  reset_valence_params();
});

}  // namespace

// Assigning discards earlier values, so this must run before the tables are filled and cannot
// extend them.
void BondParams::resize(int n) {
  bond_k.assign(n, 0.0);
  bond_length.assign(n, 0.0);
}

void AngleParams::resize(int n) {
  angle_kind.assign(n, std::string("HARMONIC"));
  angle_k.assign(n, 0.0);
  angle_ideal.assign(n, 0.0);
  angle_fold.assign(n, 0.0);
}

// Any k outside 1 to 5 selects the sixth fold, so callers must keep k within 1 to 6.
Array2<double>& TorsionParams::fold(int k) {
  switch (k) {
    case 1: return torsion_fold1;
    case 2: return torsion_fold2;
    case 3: return torsion_fold3;
    case 4: return torsion_fold4;
    case 5: return torsion_fold5;
    default: return torsion_fold6;
  }
}

void TorsionParams::resize(int n) {
  for (int k = 1; k <= 6; ++k) fold(k).assign(4, n, 0.0);
}

Array2<double>& ImptorTerms::fold(int k) {
  switch (k) {
    case 1: return imptor_fold1;
    case 2: return imptor_fold2;
    default: return imptor_fold3;
  }
}

// Fresh objects have zero counts and unallocated arrays, so pointers taken into the old storage
// become invalid and the arrays must be sized again before indexing.
void reset_valence_params() {
  bond_params = BondParams();
  angle_params = AngleParams();
  torsion_params = TorsionParams();
  strbnd_terms = StrbndTerms();
  urey_terms = UreyTerms();
  angang_terms = AngangTerms();
  opbend_terms = OpbendTerms();
  opdist_terms = OpdistTerms();
  improp_terms = ImpropTerms();
  imptor_terms = ImptorTerms();
  pitors_terms = PitorsTerms();
  strtor_terms = StrtorTerms();
  tortor_terms = TortorTerms();
}

}  // namespace varnos
