// The link to a graphical interface: without a transport it switches itself
// off silently; with a recording transport of ours the calls follow their
// fixed order and the refusals switch the link off.
#include "guilink/gui_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "energy/energy.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {
namespace {

// Records every primitive by name; refuses at the primitive named in refuse.
class RecordingTransport final : public GuiTransport {
 public:
  // The log that the tests compare in whole or by its tail; it grows across sends, so a test that
  // wants one frame alone clears it first.
  std::vector<std::string> calls;
  // Consulted only by the primitives that go through status_call; naming another one, such as
  // coords, refuses nothing.
  std::string refuse;
  std::vector<double> connect_first_atom;  // slots 1..4 of atom 1
  std::vector<double> induced_x;
  std::vector<double> charges;
  int update_kind = 0;
  double time = 0.0;
  std::string name_of_atom_1, file_name;

  // Logs the call before deciding, so a refused primitive is still the last entry in calls, which
  // the refusal test relies on. A status of 1 accepts and 0 refuses.
  void status_call(const char* name, int& status) {
    calls.push_back(name);
    status = refuse == name ? 0 : 1;
  }
  void sktavailable(int& s) override { status_call("available", s); }
  void sktstartserver(int& s) override { status_call("startserver", s); }
  void sktsystem(int, int, int& s) override { status_call("system", s); }
  void sktfilename(std::string_view name) override {
    calls.push_back("filename");
    file_name = std::string(name);
  }
  void sktforcefield(std::string_view) override { calls.push_back("forcefield"); }
  void sktkeyline(int, std::string_view) override { calls.push_back("keyline"); }
  void sktcoords(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {
    calls.push_back("coords");
  }
  void sktconnect(int, const Array1<double>& c1, const Array1<double>& c2, const Array1<double>& c3,
                  const Array1<double>& c4) override {
    calls.push_back("connect");
    connect_first_atom = {c1(1), c2(1), c3(1), c4(1)};
  }
  void skttypes(int, const Array1<int>&) override { calls.push_back("types"); }
  void sktname(int atom, std::string_view name) override {
    calls.push_back("name");
    if (atom == 1) name_of_atom_1 = std::string(name);
  }
  void sktdescription(int, std::string_view) override { calls.push_back("description"); }
  void sktatomic(int, const Array1<int>&) override { calls.push_back("atomic"); }
  void sktmass(int, const Array1<double>&) override { calls.push_back("mass"); }
  // Copies the first n elements, so q must hold at least one value per atom; a list by charge site
  // would be too short when some atoms carry no charge.
  void sktcharge(int n, const Array1<double>& q) override {
    calls.push_back("charge");
    charges.assign(q.begin(), q.begin() + n);
  }
  void sktcommit(int& s) override { status_call("commit", s); }
  // The kind is stored ahead of the status, so it can be read even after a refusal. The tests
  // expect 2 from sktsendopt and 1 from sktsenddyn.
  void sktupdatesetup(int, int kind, int, int& s) override {
    update_kind = kind;
    status_call("updatesetup", s);
  }
  void sktpoll(int& s) override { status_call("poll", s); }
  void sktbegin() override { calls.push_back("begin"); }
  void sktstep(int) override { calls.push_back("step"); }
  void skttime(double t) override {
    calls.push_back("time");
    time = t;
  }
  void sktenergy(double) override { calls.push_back("energy"); }
  void sktgradient(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {
    calls.push_back("gradient");
  }
  void sktvector1(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {
    calls.push_back("vector1");
  }
  void sktvector2(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) override {
    calls.push_back("vector2");
  }
  void sktinduced(int n, const Array1<double>& ux, const Array1<double>&, const Array1<double>&) override {
    calls.push_back("induced");
    induced_x.assign(ux.begin(), ux.begin() + n);
  }
  void sktend() override { calls.push_back("end"); }
  void sktdone() override { calls.push_back("done"); }
  void sktshutdown() override { calls.push_back("shutdown"); }
  void sktrelease() override { calls.push_back("release"); }
};

using Calls = std::vector<std::string>;

// The link and the tables it reads are globals, so state would leak from one test to the next
// unless both SetUp and TearDown put it back.
class GuiLinkTest : public ::testing::Test {
 protected:
  // Some tests call this again midway to get a link that has not started yet. It leaves the
  // transport's log and refusal as they are; a test that wants those cleared must do so itself.
  void SetUp() override {
    reset_run_state();
    gui_link = GuiLink{};
    // Keeps the induced call out of the standard frame; the dipole test turns it on itself.
    term_switches.polarizeterm = false;
    // Two atoms; atom 1 has five bonded partners (numbers only matter here).
    atom_table.resize(2);
    atom_table.atom_count = 2;
    connectivity.resize(2);
    // Partners are 11 to 15. sktconnect has four columns, so 15 must be left out and the test
    // expects 11, 12, 13, 14.
    for (int k = 1; k <= 5; ++k) connectivity.list_12(k, 1) = 10 + k;
    atom_properties.resize(2);
    atom_table.atom_name(1) = "C";
    energy_gradient.resize(2);
    file_names.base_name = "mol.xyz";
    key_file.key_line_count = 1;
    key_file.key_lines.assign(1, "VERBOSE");
    set_gui_transport(&transport);
  }
  void TearDown() override {
    // Unregistered first: the transport is a member of the fixture and dies with it, so a pointer
    // left behind would dangle into the next test.
    set_gui_transport(nullptr);
    term_switches = TermSwitches{};
    gui_link = GuiLink{};
    connectivity = Connectivity{};
    atom_properties = AtomProperties{};
    energy_gradient = EnergyGradient{};
    charge_sites = ChargeSites{};
    reset_run_state();
  }
  RecordingTransport transport;
};

// Fits the fixture exactly: one key line gives one keyline call, and two atoms give two name and
// description pairs. Changing either count in SetUp means changing this list.
const Calls description = {"available", "startserver", "system", "filename", "forcefield", "keyline",
                           "coords",    "connect",     "types",  "name",     "description", "name",
                           "description", "atomic",    "mass",   "charge",   "commit",      "updatesetup"};
const Calls frame = {"poll", "begin", "coords", "step", "energy", "gradient", "end", "done"};

Calls concat(const Calls& a, const Calls& b) {
  Calls c = a;
  c.insert(c.end(), b.begin(), b.end());
  return c;
}

TEST_F(GuiLinkTest, WithoutATransportTheFirstSaveSwitchesTheLinkOffSilently) {
  set_gui_transport(nullptr);
  testing::ConsoleCapture console;
  sktsendopt(0, -1.0);
  EXPECT_TRUE(gui_link.gui_initialised);
  EXPECT_FALSE(gui_link.gui_in_use);
  sktclose();
  EXPECT_FALSE(gui_link.gui_closing);
  EXPECT_EQ(console.text(), "");
}

TEST_F(GuiLinkTest, AcceptedStartSendsTheDescriptionAndTheFirstFrame) {
  sktsendopt(5, -1.5);
  EXPECT_EQ(transport.calls, concat(description, frame));
  EXPECT_EQ(transport.update_kind, 2);
  EXPECT_EQ(transport.connect_first_atom, (std::vector<double>{11, 12, 13, 14}));
  EXPECT_EQ(transport.name_of_atom_1, "C  ");
  EXPECT_EQ(transport.file_name.size(), 120u);
  EXPECT_EQ(gui_link.gui_step, 5);
  EXPECT_EQ(gui_link.gui_energy, -1.5);
  // The second send finds the link already started, so the frame must go out without the
  // description.
  transport.calls.clear();
  sktsendopt(6, -2.0);
  EXPECT_EQ(transport.calls, frame);
}

TEST_F(GuiLinkTest, ChargesAreSentPerAtomWhenSomeAtomsCarryNone) {
  // One site, on atom 2: atom 1 is uncharged.
  charge_sites.charge_count = 1;
  // In assign the size comes first, then the value: one site with charge -0.4, and below one site
  // on atom 2. Spread over two atoms this gives 0.0 and -0.4.
  charge_sites.charge_value.assign(1, -0.4);
  charge_sites.charge_atom.assign(1, 2);
  sktsendopt(1, 0.0);
  EXPECT_EQ(transport.charges, (std::vector<double>{0.0, -0.4}));
}

TEST_F(GuiLinkTest, RefusalAtAnyStartStepSwitchesTheLinkOff) {
  for (const char* step : {"available", "startserver", "system", "commit", "updatesetup"}) {
    SetUp();
    // Assigning in place keeps the object's address, so the pointer registered by SetUp stays
    // good. The refusal has to be set after this, or it would be wiped.
    transport = RecordingTransport{};
    transport.refuse = step;
    sktsendopt(1, 0.0);
    EXPECT_TRUE(gui_link.gui_initialised) << step;
    EXPECT_FALSE(gui_link.gui_in_use) << step;
    EXPECT_EQ(transport.calls.back(), step);
    const std::size_t before = transport.calls.size();
    sktsendopt(2, 0.0);
    sktclose();
    EXPECT_EQ(transport.calls.size(), before) << step;  // never tried again
  }
}

TEST_F(GuiLinkTest, ServerRefusalIsReportedOnlyInDebugMode) {
  transport.refuse = "startserver";
  {
    testing::ConsoleCapture console;
    sktsendopt(1, 0.0);
    EXPECT_EQ(console.text(), "");
  }
  // Without a fresh link the earlier refusal would still hold and no second start would be tried.
  // The refusal of startserver survives, since SetUp does not touch the transport.
  SetUp();
  output_control.debug = true;
  testing::ConsoleCapture console;
  sktsendopt(1, 0.0);
  EXPECT_EQ(console.text(),
            "\n SKTINIT  --  Unable to Start Server for Java GUI Communication\n"
            " Check the LD_LIBRARY_PATH and CLASSPATH Environment Variables\n\n");
}

// Unlike a refusal at the start, a declined poll costs only this frame: the link stays in use and
// the step is still recorded.
TEST_F(GuiLinkTest, DeclinedPollSkipsTheFrame) {
  transport.refuse = "poll";
  sktsendopt(3, 1.0);
  EXPECT_TRUE(gui_link.gui_in_use);
  EXPECT_EQ(transport.calls, concat(description, {"poll"}));
  EXPECT_EQ(gui_link.gui_step, 3);
}

TEST_F(GuiLinkTest, CloseResendsTheLastFrameWithoutPolling) {
  sktsendopt(4, 2.0);
  transport.calls.clear();
  // Set after the first send, so that a close which did poll would be turned down and show up in
  // the log.
  transport.refuse = "poll";
  sktclose();
  EXPECT_EQ(transport.calls,
            (Calls{"begin", "coords", "step", "energy", "gradient", "end", "done", "shutdown", "release"}));
  EXPECT_TRUE(gui_link.gui_closing);
}

TEST_F(GuiLinkTest, InducedDipolesGoOutPerAtomWithZeroForAtomsWithoutASite) {
  term_switches.polarizeterm = true;
  mpole_sites.mpole_count = 1;
  mpole_sites.mpole_atom.assign(1, 2);
  // Three components by one site. Site 1 sits on atom 2, so its x component of 0.25 must arrive in
  // slot 2, with zero for atom 1.
  induced_dipoles.induced_d.assign(3, 1, 0.0);
  induced_dipoles.induced_d(1, 1) = 0.25;
  sktsendopt(1, 0.0);
  // Third from the end, because end and done close the frame after it.
  EXPECT_EQ(transport.calls[transport.calls.size() - 3], "induced");
  EXPECT_EQ(transport.induced_x, (std::vector<double>{0.0, 0.25}));
  // TearDown does not reset these two tables, so the test does it here.
  mpole_sites = MpoleSites{};
  induced_dipoles = InducedDipoles{};
}

TEST_F(GuiLinkTest, DynamicsFrameSendsTheTimeAndBothVectors) {
  sktsenddyn(200, 0.5, -3.0);
  EXPECT_EQ(transport.update_kind, 1);
  // Step 200 times a time step of 0.5 gives 100.0.
  EXPECT_DOUBLE_EQ(transport.time, 100.0);
  // Only the last nine calls are compared, as the description goes out before them. This frame
  // carries time in place of step, and two vectors in place of the gradient.
  EXPECT_EQ(Calls(transport.calls.end() - 9, transport.calls.end()),
            (Calls{"poll", "begin", "coords", "time", "energy", "vector1", "vector2", "end", "done"}));
}

}  // namespace
}  // namespace varnos
