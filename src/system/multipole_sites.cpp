#include "system/multipole_sites.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "frame/line_values.h"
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

std::string MultipoleFault::text() const {
  switch (kind) {
    case Kind::decimal_comma: return "Unreadable Value " + value;
    case Kind::extra_value: return "Extra Value " + value;
    case Kind::integer_charge: return "Charge " + value + " without a Decimal Point";
    case Kind::component_range: return what + " " + value + " out of Range";
    default: return {};
  }
}

namespace {

// The fault of a line read by reader, whose fields are all read: a value
// that stopped the read, or a decimal comma or a value left over.
MultipoleFault line_fault(const ListReader& reader) {
  MultipoleFault fault;
  const std::string joined = decimal_comma_among_blanks(reader.text());
  if (!joined.empty()) {
    fault.kind = MultipoleFault::Kind::decimal_comma;
    fault.value = joined;
  } else if (reader.non_finite()) {
    fault.kind = MultipoleFault::Kind::non_finite;
  } else if (!reader.ok()) {
    fault.kind = MultipoleFault::Kind::unreadable;
  } else if (std::string extra = reader.next_value(); !extra.empty()) {
    fault.kind = MultipoleFault::Kind::extra_value;
    fault.value = std::move(extra);
  }
  return fault;
}

// The number of values of a line, read as words up to the first that stops
// the list.
int count_values(std::string_view text) {
  ListReader reader(text);
  std::string word;
  int n = 0;
  while (reader.read(word)) ++n;
  return n;
}

}  // namespace

bool read_multipole_header(std::string_view text, MultipoleRecord& record, MultipoleFault& fault) {
  record.site = record.z = record.x = record.y = 0;
  double& charge = record.values[0];
  const int frame_atoms = std::clamp(count_values(text) - 2, 0, 3);
  ListReader reader(text);
  reader.read(record.site);
  int* const frame[3] = {&record.z, &record.x, &record.y};
  for (int k = 0; k < frame_atoms; ++k) reader.read(*frame[k]);
  const bool charge_read = reader.read(charge);
  const std::string charge_text = charge_read ? reader.stopped_on() : std::string();
  fault = line_fault(reader);
  if (fault.kind != MultipoleFault::Kind::none) return false;
  long long integer = 0;
  if (frame_atoms > 0 && parse_fortran_integer(charge_text, integer)) {
    fault.kind = MultipoleFault::Kind::integer_charge;
    fault.value = charge_text;
    return false;
  }
  return true;
}

int read_multipole_values(const std::function<bool(int, std::string&)>& line, MultipoleRecord& record,
                          MultipoleFault& fault) {
  fault = MultipoleFault();
  double* const v = record.values;
  // Dipole, then the quadrupole's lower triangle: xx; yx, yy; zx, zy, zz.
  double* const targets[4][3] = {{&v[1], &v[2], &v[3]}, {&v[4], nullptr, nullptr}, {&v[7], &v[8], nullptr},
                                 {&v[10], &v[11], &v[12]}};
  const int counts[4] = {3, 1, 2, 3};
  std::string text;
  for (int l = 0; l < 4; ++l) {
    if (!line(l + 1, text)) {
      fault.kind = MultipoleFault::Kind::unreadable;
      return l + 1;
    }
    const bool dipole = l == 0;
    const double bound = dipole ? MAX_MPOLE_DIPOLE : MAX_MPOLE_QUADRUPOLE;
    ListReader reader(text);
    for (int k = 0; k < counts[l]; ++k) {
      if (!reader.read(*targets[l][k]) || std::fabs(*targets[l][k]) <= bound) continue;
      if (fault.kind != MultipoleFault::Kind::none) continue;
      fault.kind = MultipoleFault::Kind::component_range;
      fault.value = reader.stopped_on();
      fault.what = dipole ? "Dipole Component" : "Quadrupole Component";
      fault.detail = ValueRange(-bound, false, bound, false).statement();
    }
    // A value that does not read comes before one out of range.
    if (const MultipoleFault read = line_fault(reader); read.kind != MultipoleFault::Kind::none) fault = read;
    if (fault.kind != MultipoleFault::Kind::none) return l + 1;
  }
  v[5] = v[7];
  v[6] = v[10];
  v[9] = v[11];
  return 0;
}

}  // namespace varnos
