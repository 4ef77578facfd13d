#include "guilink/gui_link.h"

#include <algorithm>

#include "energy/energy.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

GuiLink gui_link;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  gui_link = GuiLink{};
});

// What the end of a run closes and frees.
const RunEnd kRunEnd([] {
  if (gui_link.gui_in_use) sktclose();
});

}  // namespace

namespace {

// The transport of this program: no graphical interface can be reached, so
// the availability query refuses and nothing else is ever called.
class NoTransport final : public GuiTransport {
 public:
  void sktavailable(int& status) override { status = 0; }
  void sktstartserver(int& status) override { status = 0; }
  void sktsystem(int, int, int& status) override { status = 0; }
  void sktfilename(std::string_view) override {}
  void sktforcefield(std::string_view) override {}
  void sktkeyline(int, std::string_view) override {}
  void sktcoords(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {}
  void sktconnect(int, const Array1<double>&, const Array1<double>&, const Array1<double>&,
                  const Array1<double>&) override {}
  void skttypes(int, const Array1<int>&) override {}
  void sktname(int, std::string_view) override {}
  void sktdescription(int, std::string_view) override {}
  void sktatomic(int, const Array1<int>&) override {}
  void sktmass(int, const Array1<double>&) override {}
  void sktcharge(int, const Array1<double>&) override {}
  void sktcommit(int& status) override { status = 0; }
  void sktupdatesetup(int, int, int, int& status) override { status = 0; }
  void sktpoll(int& status) override { status = 0; }
  void sktbegin() override {}
  void sktstep(int) override {}
  void skttime(double) override {}
  void sktenergy(double) override {}
  void sktgradient(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {}
  void sktvector1(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {}
  void sktvector2(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {}
  void sktinduced(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {}
  void sktend() override {}
  void sktdone() override {}
  void sktshutdown() override {}
  void sktrelease() override {}
};

NoTransport no_transport;
GuiTransport* transport_in_use = &no_transport;

// Per-atom values of a table that may hold fewer entries than atoms (a table
// not filled for this run); missing entries are sent as 0.
template <class T>
Array1<T> per_atom(const Array1<T>& table, int n) {
  Array1<T> values(n, T{});
  const long last = table.allocated() ? std::min<long>(table.upper(), n) : 0;
  for (long i = 1; i <= last; ++i) values(i) = table(i);
  return values;
}

// Partial charge of each atom: the charge of its site, 0 for atoms without one
// (the site table is numbered by site, not by atom, once an atom is uncharged).
Array1<double> charge_per_atom(int n) {
  Array1<double> q(n, 0.0);
  const ChargeSites& c = charge_sites;
  for (int k = 1; k <= c.charge_count; ++k) {
    const int a = c.charge_atom(k);
    if (a >= 1 && a <= n) q(a) = c.charge_value(k);
  }
  return q;
}

// Induced dipole of each atom's multipole site, (0, 0, 0) for atoms without one.
void send_induced(GuiTransport& t, int n) {
  Array1<double> ux(n, 0.0), uy(n, 0.0), uz(n, 0.0);
  const Array2<double>& u = induced_dipoles.induced_d;
  for (int k = 1; k <= mpole_sites.mpole_count; ++k) {
    const int a = mpole_sites.mpole_atom(k);
    if (a < 1 || a > n || k > u.size2()) continue;
    ux(a) = u(1, k);
    uy(a) = u(2, k);
    uz(a) = u(3, k);
  }
  t.sktinduced(n, ux, uy, uz);
}

// One component of a per-atom (axis, atom) table as a per-atom array.
Array1<double> component(const Array2<double>& table, int axis, int n) {
  Array1<double> values(n, 0.0);
  const long last = table.allocated() ? std::min<long>(table.size2(), n) : 0;
  for (long i = 1; i <= last; ++i) values(i) = table(axis, i);
  return values;
}

// Starts the link on the first update of a run and records the kind of
// update sent; false when no interface is in use.
bool open_update(int kind) {
  GuiLink& link = gui_link;
  link.gui_update_kind = kind;
  if (!link.gui_initialised) sktinit();
  return link.gui_in_use;
}

// Sends one update unless the interface is busy (asked only while the link is
// not closing): the coordinates, then what send_values(t, n) adds, then the
// induced dipoles when polarization is on.
template <class SendValues>
void send_update(SendValues send_values) {
  GuiTransport& t = gui_transport();
  if (!gui_link.gui_closing) {
    int status = 1;
    t.sktpoll(status);
    if (status == 0) return;
  }
  const int n = atom_table.atom_count;
  t.sktbegin();
  t.sktcoords(n, atom_table.x, atom_table.y, atom_table.z);
  send_values(t, n);
  if (term_switches.polarizeterm) send_induced(t, n);
  t.sktend();
  t.sktdone();
}

}  // namespace

GuiTransport& gui_transport() { return *transport_in_use; }
void set_gui_transport(GuiTransport* transport) { transport_in_use = transport ? transport : &no_transport; }

void sktinit() {
  GuiTransport& t = gui_transport();
  GuiLink& link = gui_link;
  const int n = atom_table.atom_count;
  link.gui_initialised = true;
  link.gui_in_use = true;
  int status = 1;
  t.sktavailable(status);
  if (status == 0) {
    link.gui_in_use = false;
    return;
  }
  t.sktstartserver(status);
  if (status == 0) {
    link.gui_in_use = false;
    if (output_control.debug) {
      write_line("");
      write_line(" SKTINIT  --  Unable to Start Server for Java GUI Communication");
      write_line(" Check the LD_LIBRARY_PATH and CLASSPATH Environment Variables");
      write_line("");
    }
    return;
  }
  t.sktsystem(n, key_file.key_line_count, status);
  if (status == 0) {
    link.gui_in_use = false;
    return;
  }
  t.sktfilename(fmt::pad(file_names.base_name, 120));
  t.sktforcefield(fmt::pad(forcefield_name.forcefield, 20));
  for (int i = 1; i <= key_file.key_line_count; ++i) t.sktkeyline(i, fmt::pad(key_file.key_lines(i), 120));
  t.sktcoords(n, atom_table.x, atom_table.y, atom_table.z);
  {
    // Only the first four bonded partners of each atom are sent.
    Array1<double> c[4] = {Array1<double>(n, 0.0), Array1<double>(n, 0.0), Array1<double>(n, 0.0),
                           Array1<double>(n, 0.0)};
    const Array2<int>& list = connectivity.list_12;
    for (int i = 1; i <= n && list.allocated() && i <= list.size2(); ++i)
      for (int k = 1; k <= 4 && k <= list.size1(); ++k) c[k - 1](i) = list(k, i);
    t.sktconnect(n, c[0], c[1], c[2], c[3]);
  }
  t.skttypes(n, per_atom(atom_table.atom_type, n));
  const Array1<std::string> names = per_atom(atom_table.atom_name, n);
  const Array1<std::string> descriptions = per_atom(atom_properties.atom_description, n);
  for (int i = 1; i <= n; ++i) {
    t.sktname(i, fmt::pad(names(i), 3));
    t.sktdescription(i, fmt::pad(descriptions(i), 24));
  }
  t.sktatomic(n, per_atom(atom_properties.atomic_number, n));
  t.sktmass(n, per_atom(atom_properties.atom_mass, n));
  t.sktcharge(n, charge_per_atom(n));
  t.sktcommit(status);
  if (status == 0) {
    link.gui_in_use = false;
    return;
  }
  t.sktupdatesetup(n, link.gui_update_kind, polar_sites.polar_count, status);
  if (status == 0) link.gui_in_use = false;
}

void sktsendopt(int cycle, double energy) {
  GuiLink& link = gui_link;
  if (!open_update(2)) return;
  link.gui_step = cycle;
  link.gui_energy = energy;
  send_update([&](GuiTransport& t, int n) {
    t.sktstep(cycle);
    t.sktenergy(energy);
    link.gui_x = component(energy_gradient.gradient_total, 1, n);
    link.gui_y = component(energy_gradient.gradient_total, 2, n);
    link.gui_z = component(energy_gradient.gradient_total, 3, n);
    t.sktgradient(n, link.gui_x, link.gui_y, link.gui_z);
  });
}

void sktsenddyn(int step, double step_length, double energy) {
  GuiLink& link = gui_link;
  if (!open_update(1)) return;
  link.gui_step = step;
  link.gui_time = step_length;
  link.gui_energy = energy;
  send_update([&](GuiTransport& t, int n) {
    t.skttime(static_cast<double>(step) * step_length);
    t.sktenergy(energy);
    t.sktvector1(n, component(link.dynamics_vector_a, 1, n), component(link.dynamics_vector_a, 2, n),
                 component(link.dynamics_vector_a, 3, n));
    t.sktvector2(n, component(link.dynamics_vector_b, 1, n), component(link.dynamics_vector_b, 2, n),
                 component(link.dynamics_vector_b, 3, n));
  });
}

void sktclose() {
  GuiLink& link = gui_link;
  if (!link.gui_in_use) return;
  link.gui_closing = true;
  if (link.gui_update_kind == 1)
    sktsenddyn(link.gui_step, link.gui_time, link.gui_energy);
  else if (link.gui_update_kind == 2)
    sktsendopt(link.gui_step, link.gui_energy);
  GuiTransport& t = gui_transport();
  t.sktshutdown();
  t.sktrelease();
}

}  // namespace varnos
