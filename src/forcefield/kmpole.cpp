// Atomic multipoles: keyword-file MULTIPOLE records placed ahead of the
// parameter file's, the entry and frame atoms of every atom found in four
// stages, multipoles of specific atoms, atomic units converted, the number of
// components in use, and the reduction to the list of sites.
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/mpole_frames.h"
#include "forcefield/param_tables.h"
#include "forcefield/type_or_atom.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "frame/text.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

constexpr double BOHR = 0.52917721092;                 // Angstrom
constexpr double QUADRUPOLE_UNIT = 0.09334284018569007;  // BOHR^2 / 3

// A keyword-file multipole record that read completely.
struct KeyMultipole {
  MultipoleRecord m;
  std::string kind;
};

// The frame of a specific atom's record needs distinct atoms: a frame atom
// that is the site itself, or one atom named twice, spans no axis.  Refuses
// the record on its first line and returns false for such a frame.
bool frame_atoms_distinct(const KeyRecord& r, const MultipoleRecord& m) {
  const int atoms[3] = {m.z, m.x, m.y};
  for (int k = 0; k < 3; ++k) {
    std::string problem;
    if (atoms[k] == -m.site) problem = "Names the Site Itself as a Frame Atom";
    for (int j = 0; j < k && problem.empty(); ++j)
      if (atoms[k] != 0 && atoms[k] == atoms[j]) problem = "Names a Frame Atom Twice";
    if (problem.empty()) continue;
    LineValues("KMPOLE", r.line, OnRefusal::stop_after_setup).refuse(m.written[k + 1], problem);
    return false;
  }
  return true;
}

// The MULTIPOLE records of the keyword file: type records (positive site) and
// records of specific atoms (minus the atom number), in file order.  A record
// whose lines do not all read whole, whose numbers lie outside their tables
// or whose atom frame is degenerate is refused, and the set-up stops at its
// end.
void keyword_multipoles(std::vector<KeyMultipole>& by_type, std::vector<KeyMultipole>& by_atom) {
  const RecordLines lines = keyword_file_lines("KMPOLE");
  // A type record names atom types; a record of a specific atom names atoms.
  const MultipoleNumbers numbers{
      [](int site) { return site < 0 ? negative_atom_numbers() : atom_types_from_one(); },
      [](int site) { return site < 0 ? signed_atom_numbers() : atom_type_numbers(); }};
  for (const KeyRecord& r : key_records({"MULTIPOLE"})) {
    KeyMultipole k;
    if (!read_multipole(lines, r.line, numbers, k.m)) continue;
    // The signs choose the frame kind; the frame is stored by number.
    k.kind = multipole_frame_kind(k.m.z, k.m.x, k.m.y);
    for (int* a : {&k.m.z, &k.m.x, &k.m.y}) *a = std::abs(*a);
    if (k.m.site < 0 && !frame_atoms_distinct(r, k.m)) continue;
    (k.m.site < 0 ? by_atom : by_type).push_back(k);
  }
}

// The five listing lines of a record, values as read.
void list_record(int number, const KeyMultipole& k) {
  const double* v = k.m.values;
  write_line("");
  write_line(fmt::X(4) + fmt::I(number, 6) + fmt::X(5) + fmt::I(k.m.z, 6) + fmt::X(1) + fmt::I(k.m.x, 6) +
             fmt::X(1) + fmt::I(k.m.y, 6) + fmt::X(3) + fmt::pad(k.kind, 8) + fmt::X(2) + fmt::F(v[0], 9, 5));
  const std::string indent = fmt::X(48);
  write_line(indent + fmt::F(v[1], 9, 5) + fmt::F(v[2], 9, 5) + fmt::F(v[3], 9, 5));
  write_line(indent + fmt::F(v[4], 9, 5));
  write_line(indent + fmt::F(v[7], 9, 5) + fmt::F(v[8], 9, 5));
  write_line(indent + fmt::F(v[10], 9, 5) + fmt::F(v[11], 9, 5) + fmt::F(v[12], 9, 5));
}

// The title and column headings of a listing, printed once before its first record.
class MultipoleListing {
 public:
  MultipoleListing(const char* title, std::string first_column) : title_(title), first_(std::move(first_column)) {}
  void record(int number, const KeyMultipole& k) {
    if (output_control.suppress_listings) return;
    if (!started_) {
      started_ = true;
      write_line("");
      write_line(title_);
      write_line("");
      write_line(first_ + "Coordinate Frame Definition" + fmt::X(8) + "Multipole Moments");
    }
    list_record(number, k);
  }

 private:
  std::string title_, first_;
  bool started_ = false;
};

// Places the keyword-file type records ahead of every entry of the table;
// with too many entries in all, reports and stores none of them.
void add_keyword_entries(const std::vector<KeyMultipole>& records) {
  PrmMpole& p = prm_mpole;
  const int count = p.prm_mpole_key.count();
  const int m = static_cast<int>(records.size());
  if (count + m > MAXNMP) {
    table_full(" KMPOLE  --  Too many Atomic Multipole Parameters");
    return;
  }
  if (m == 0) return;
  for (int j = count; j >= 1; --j) {
    p.prm_mpole_key.set(j + m, p.prm_mpole_key(j));
    p.prm_mpole_frame_kind(j + m) = p.prm_mpole_frame_kind(j);
    for (int v = 1; v <= MPOLE_VALUES; ++v) p.prm_mpole_values(v, j + m) = p.prm_mpole_values(v, j);
  }
  MultipoleListing listing(" Additional Atomic Multipole Parameters :", fmt::X(5) + "Atom Type" + fmt::X(5));
  for (int j = 1; j <= m; ++j) {
    const KeyMultipole& k = records[static_cast<std::size_t>(j - 1)];
    p.prm_mpole_key.set(j, written_key(k.m.site, k.m.z, k.m.x, k.m.y));
    p.prm_mpole_frame_kind(j) = k.kind;
    for (int v = 1; v <= MPOLE_VALUES; ++v) p.prm_mpole_values(v, j) = k.m.values[v - 1];
    listing.record(k.m.site, k);
  }
}

// The entries of the table decoded: site, z, x and y type of each.
struct DecodedEntry {
  int entry, z, x, y;
};

// Gives atom i the frame kind and values of an entry and the frame atoms named.
void assign(int i, int entry, int z, int x, int y) {
  MpoleSites& s = mpole_sites;
  s.mpole_frame(i) = prm_mpole.prm_mpole_frame_kind(entry);
  for (int v = 1; v <= MPOLE_VALUES; ++v) s.mpole_local(v, i) = prm_mpole.prm_mpole_values(v, entry);
  s.mpole_zaxis(i) = z;
  s.mpole_xaxis(i) = x;
  s.mpole_yaxis(i) = y;
}

bool bonded(int a, int b) {
  const Connectivity& c = connectivity;
  for (int k = 1; k <= c.count_12(b); ++k)
    if (c.list_12(k, b) == a) return true;
  return false;
}

// Stages 1 and 2: the z atom bonded to atom i, the x atom (and the y atom,
// when the entry names one) from a neighbour list of atom i, each passing the
// stage's test against the z atom.
template <class Test>
bool frame_from(int i, const DecodedEntry& e, const Array1<int>& count, const Array2<int>& list, Test joins) {
  const Connectivity& c = connectivity;
  const Array1<int>& type = atom_table.atom_type;
  for (int ka = 1; ka <= c.count_12(i); ++ka) {
    const int a = c.list_12(ka, i);
    if (type(a) != e.z) continue;
    for (int kb = 1; kb <= count(i); ++kb) {
      const int b = list(kb, i);
      if (type(b) != e.x || !joins(a, b)) continue;
      if (e.y == 0) {
        assign(i, e.entry, a, b, 0);
        return true;
      }
      for (int kc = 1; kc <= count(i); ++kc) {
        const int cc = list(kc, i);
        if (cc == b || type(cc) != e.y || !joins(a, cc)) continue;
        assign(i, e.entry, a, b, cc);
        return true;
      }
    }
  }
  return false;
}

// Stage 1: every frame atom bonded to atom i.
bool frame_bonded(int i, const DecodedEntry& e) {
  return frame_from(i, e, connectivity.count_12, connectivity.list_12, [](int a, int b) { return b != a; });
}

// Stage 2: the x (and y) atoms two bonds from atom i, bonded to the z atom.
bool frame_through_z(int i, const DecodedEntry& e) {
  return frame_from(i, e, connectivity.count_13, connectivity.list_13, [](int a, int b) { return bonded(a, b); });
}

// Stage 3: a z atom bonded to atom i for an entry without an x type.
bool frame_z_only(int i, const DecodedEntry& e) {
  if (e.x != 0) return false;
  const Connectivity& c = connectivity;
  for (int ka = 1; ka <= c.count_12(i); ++ka) {
    const int a = c.list_12(ka, i);
    if (atom_table.atom_type(a) != e.z) continue;
    assign(i, e.entry, a, 0, 0);
    return true;
  }
  return false;
}

// Stage 4: an entry without frame atoms.
bool frame_none(int i, const DecodedEntry& e) {
  if (e.z != 0) return false;
  assign(i, e.entry, 0, 0, 0);
  return true;
}

// Every atom's entry: the four stages in order, each over the entries of the
// atom's type in table order.
void look_up_atoms() {
  const PrmMpole& p = prm_mpole;
  const int count = p.prm_mpole_key.count();
  // Entries by site type (keys hold 4-digit numerals).
  std::vector<std::vector<DecodedEntry>> by_type(10000);
  for (int j = 1; j <= count; ++j) {
    const std::string_view key = p.prm_mpole_key(j);
    if (key.size() < 16) continue;
    const int site = number(key.substr(0, 4));
    by_type[static_cast<std::size_t>(site)].push_back(
        {j, number(key.substr(4, 4)), number(key.substr(8, 4)), number(key.substr(12, 4))});
  }
  bool (*const stages[])(int, const DecodedEntry&) = {frame_bonded, frame_through_z, frame_z_only, frame_none};
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    const int t = atom_table.atom_type(i);
    if (t < 0 || t >= static_cast<int>(by_type.size())) continue;
    const std::vector<DecodedEntry>& entries = by_type[static_cast<std::size_t>(t)];
    bool found = false;
    for (auto stage : stages) {
      for (const DecodedEntry& e : entries) {
        found = stage(i, e);
        if (found) break;
      }
      if (found) break;
    }
  }
}

// The highest component in use: 0, 1, 4 or 13 (a value that is not a number counts).
int multipole_size(int i) {
  int last = 0;
  for (int v = MPOLE_VALUES; v >= 1; --v) {
    if (mpole_sites.mpole_local(v, i) != 0.0) {
      last = v;
      break;
    }
  }
  return last <= 1 ? last : last <= 4 ? 4 : 13;
}

}  // namespace

void reduce_multipole_sites(bool with_polarizabilities) {
  MpoleSites& s = mpole_sites;
  PolarSites& p = polar_sites;
  int count = 0;
  p.polar_count = 0;
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    const bool polar = with_polarizabilities && p.polar_alpha(i) != 0.0;
    if (s.mpole_size(i) == 0 && !polar) continue;
    const int k = ++count;
    s.mpole_atom(k) = i;
    s.mpole_site_of_atom(i) = k;
    s.mpole_zaxis(k) = s.mpole_zaxis(i);
    s.mpole_xaxis(k) = s.mpole_xaxis(i);
    s.mpole_yaxis(k) = s.mpole_yaxis(i);
    s.mpole_frame(k) = s.mpole_frame(i);
    for (int v = 1; v <= MPOLE_VALUES; ++v) s.mpole_local(v, k) = s.mpole_local(v, i);
    if (!with_polarizabilities) continue;
    p.polar_alpha(k) = p.polar_alpha(i);
    p.polar_damp(k) = p.polar_damp(i);
    if (polar) ++p.polar_count;
  }
  s.mpole_count = count;
}

void kmpole() {
  std::vector<KeyMultipole> by_type, by_atom;
  keyword_multipoles(by_type, by_atom);
  TermSwitches& t = term_switches;
  if (!(t.mpoleterm || t.polarizeterm || t.solvateterm || t.rxnfieldterm)) return;
  add_keyword_entries(by_type);

  // Every atom without a multipole, its groups empty.
  const int n = atom_table.atom_count;
  MpoleSites& s = mpole_sites;
  s.mpole_count = n;
  s.mpole_atom.assign(n, 0);
  s.mpole_size.assign(n, 0);
  s.mpole_site_of_atom.assign(n, 0);
  s.mpole_zaxis.assign(n, 0);
  s.mpole_xaxis.assign(n, 0);
  s.mpole_yaxis.assign(n, 0);
  s.mpole_frame.assign(n, std::string());
  s.mpole_local.assign(MPOLE_VALUES, n, 0.0);
  polar_groups.clear(n);

  look_up_atoms();

  MultipoleListing listing(" Additional Atomic Multipoles for Specific Atoms :", fmt::X(6) + "Atom" + fmt::X(9));
  for (const KeyMultipole& k : by_atom) {
    const int i = -k.m.site;
    listing.record(i, k);
    s.mpole_zaxis(i) = k.m.z;
    s.mpole_xaxis(i) = k.m.x;
    s.mpole_yaxis(i) = k.m.y;
    s.mpole_frame(i) = k.kind;
    for (int v = 1; v <= MPOLE_VALUES; ++v) s.mpole_local(v, i) = k.m.values[v - 1];
  }

  for (int i = 1; i <= n; ++i) {
    for (int v = 2; v <= 4; ++v) s.mpole_local(v, i) *= BOHR;
    for (int v = 5; v <= MPOLE_VALUES; ++v) s.mpole_local(v, i) *= QUADRUPOLE_UNIT;
    s.mpole_size(i) = multipole_size(i);
  }

  if (!t.polarizeterm) {
    InducedDipoles& u = induced_dipoles;
    for (Array2<double>* a : {&u.induced_d, &u.induced_p, &u.induced_solv_d, &u.induced_solv_p}) a->assign(3, n, 0.0);
  }
  if (!t.polarizeterm && !t.solvateterm) {
    reduce_multipole_sites(false);
    mpolechiral();
    if (s.mpole_count == 0) t.mpoleterm = false;
  }
}

}  // namespace varnos
