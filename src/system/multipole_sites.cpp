#include "system/multipole_sites.h"

#include "frame/list_read.h"
#include "frame/run_control.h"

namespace varnos {

BondDipoles bond_dipoles;
MpoleSites mpole_sites;
PolarSites polar_sites;
PolarGroups polar_groups;
InducedDipoles induced_dipoles;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  bond_dipoles = BondDipoles{};
  mpole_sites = MpoleSites{};
  polar_sites = PolarSites{};
  polar_groups = PolarGroups{};
  induced_dipoles = InducedDipoles{};
});

}  // namespace

void PolarGroups::clear(int n) {
  for (Array1<int>* c : {&polgroup_count, &polgroup12_count, &polgroup13_count, &polgroup14_count}) c->assign(n, 0);
  for (Array2<int>* a : {&polgroup_atoms, &polgroup12_atoms, &polgroup13_atoms, &polgroup14_atoms})
    a->assign(1, n, 0);
}

std::string multipole_frame_kind(int z, int x, int y) {
  // Each rule overrides the ones before it.
  std::string kind = "Z-then-X";
  if (z == 0) kind = "None";
  if (z != 0 && x == 0) kind = "Z-Only";
  if (z < 0 || x < 0) kind = "Bisector";
  if (x < 0 && y < 0) kind = "Z-Bisect";
  if (z < 0 && x < 0 && y < 0) kind = "3-Fold";
  return kind;
}

bool read_multipole_header(std::string_view text, MultipoleRecord& record, bool& non_finite) {
  non_finite = false;
  for (int frame_atoms = 3; frame_atoms >= 0; --frame_atoms) {
    record.site = record.z = record.x = record.y = 0;
    double& charge = record.values[0];
    ListReader reader(text);
    switch (frame_atoms) {
      case 3: reader.read_all(record.site, record.z, record.x, record.y, charge); break;
      case 2: reader.read_all(record.site, record.z, record.x, charge); break;
      case 1: reader.read_all(record.site, record.z, charge); break;
      default: reader.read_all(record.site, charge); break;
    }
    if (reader.non_finite()) {
      non_finite = true;
      return false;
    }
    if (reader.ok()) return true;
  }
  return false;
}

int read_multipole_values(const std::function<bool(int, std::string&)>& line, MultipoleRecord& record,
                          bool& non_finite) {
  non_finite = false;
  double* const v = record.values;
  // Dipole, then the quadrupole's lower triangle: xx; yx, yy; zx, zy, zz.
  double* const targets[4][3] = {{&v[1], &v[2], &v[3]}, {&v[4], nullptr, nullptr}, {&v[7], &v[8], nullptr},
                                 {&v[10], &v[11], &v[12]}};
  const int counts[4] = {3, 1, 2, 3};
  std::string text;
  for (int l = 0; l < 4; ++l) {
    if (!line(l + 1, text)) return l + 1;
    ListReader reader(text);
    for (int k = 0; k < counts[l]; ++k) reader.read(*targets[l][k]);
    if (reader.non_finite()) non_finite = true;
    if (!reader.ok()) return l + 1;
  }
  v[5] = v[7];
  v[6] = v[10];
  v[9] = v[11];
  return 0;
}

}  // namespace varnos
