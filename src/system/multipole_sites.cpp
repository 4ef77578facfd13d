#include "system/multipole_sites.h"

#include <algorithm>
#include <string>

#include "frame/line_values.h"
#include "frame/list_read.h"
#include "frame/run_control.h"
#include "frame/sizes.h"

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

namespace {

// The number of values on a line: the count of items up to the first that
// stops the list, which gives the layout of a MULTIPOLE first line.
int count_values(std::string_view text) {
  ListReader reader(text);
  std::string item;
  int n = 0;
  while (reader.read(item)) ++n;
  return n;
}

// The values each continuation line holds: the dipole; Qxx; Qyx, Qyy; Qzx,
// Qzy, Qzz.
constexpr int kContinuationValues[4] = {3, 1, 2, 3};

}  // namespace

bool read_multipole(const RecordLines& lines, int first, const MultipoleNumbers& numbers, MultipoleRecord& record) {
  record = MultipoleRecord{};
  const int last = first + 4;
  record.last_line = last;
  // The lines up to the refused one (`at`) were the record's; the lines of
  // numbers right after it continue it.
  auto refused = [&lines, &record, first](int at) {
    record.last_line = lines.pass_over("MULTIPOLE", first + 1, at);
    return false;
  };
  LineValues head = lines.first(first);
  const int frame_atoms = std::clamp(count_values(head.values_text()) - 2, 0, 3);
  if (!head.integer(record.site, {}, Presence::required)) return refused(first);
  record.written[0] = head.written();
  if (const ValueRange r = numbers.site(record.site); !r.contains(record.site)) {
    head.refuse(record.written[0], "out of Range", r.statement());
    return refused(first);
  }
  int* const frame[3] = {&record.z, &record.x, &record.y};
  for (int k = 0; k < frame_atoms; ++k) {
    if (!head.integer(*frame[k], numbers.frame(record.site), Presence::required)) return refused(first);
    record.written[k + 1] = head.written();
  }
  double* const v = record.values;
  if (!head.real(v[0], {}, Presence::required)) return refused(first);
  long long integer = 0;
  if (frame_atoms > 0 && parse_fortran_integer(head.written(), integer))
    head.refuse(head.written(), "is a Charge without a Decimal Point");
  head.end();
  if (head.refused()) return refused(first);
  if (last > lines.count) {
    head.refuse("", "Record Cut Off by the End of the File",
                "Only " + std::to_string(lines.count - first) + " of Its 4 Continuation Lines Follow It");
    return refused(first);
  }

  // Dipole, then the quadrupole's lower triangle: xx; yx, yy; zx, zy, zz.
  double* const targets[4][3] = {{&v[1], &v[2], &v[3]}, {&v[4], nullptr, nullptr}, {&v[7], &v[8], nullptr},
                                 {&v[10], &v[11], &v[12]}};
  const ValueRange dipole(-MAX_MPOLE_DIPOLE, false, MAX_MPOLE_DIPOLE, false, "Dipole Components", "e Bohr");
  const ValueRange quadrupole(-MAX_MPOLE_QUADRUPOLE, false, MAX_MPOLE_QUADRUPOLE, false, "Quadrupole Components",
                              "e Bohr^2");
  for (int l = 0; l < 4; ++l) {
    const int k = first + 1 + l;
    LineValues values = lines.continuation("MULTIPOLE", k);
    for (int j = 0; j < kContinuationValues[l]; ++j)
      if (!values.real(*targets[l][j], l == 0 ? dipole : quadrupole, Presence::required)) return refused(k);
    values.end();
    if (values.refused()) return refused(k);
  }
  v[5] = v[7];
  v[6] = v[10];
  v[9] = v[11];
  return true;
}

}  // namespace varnos
