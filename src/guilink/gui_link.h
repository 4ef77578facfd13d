// The optional link to an external graphical interface: the system
// description at the first optimisation save, one frame per later save and
// the last frame again at the end of the run.  The link reaches the interface
// only through the transport primitives below; the transport in use by
// default has no interface behind it, answers "not available" and so switches
// the link off at its first attempt.
#pragma once

#include <string_view>

#include "frame/arrays.h"

namespace varnos {

struct GuiLink {
  int gui_update_kind = 0;  // kind of the last frame: 1 dynamics, 2 optimisation
  int gui_step = 0;         // step or cycle number of the last frame
  double gui_time = 0.0;    // step length of the last dynamics frame
  double gui_energy = 0.0;  // energy of the last frame
  Array1<double> gui_x, gui_y, gui_z;  // total gradient sent with the last optimisation frame
  bool gui_in_use = false;       // the link is up
  bool gui_initialised = false;  // the start of the link has been tried
  bool gui_closing = false;      // the last frame is being re-sent at the end of the run
  Array2<double> dynamics_vector_a, dynamics_vector_b;  // (axis, atom) vectors of dynamics frames
};
extern GuiLink gui_link;

// Transport primitives in the order the link calls them.  A status argument
// holds a non-zero value on entry; 0 on return is a refusal.  Texts are
// passed blank-padded to their field widths; arrays hold one value per atom
// (indices 1..n).
class GuiTransport {
 public:
  virtual ~GuiTransport() = default;
  virtual void sktavailable(int& status) = 0;
  virtual void sktstartserver(int& status) = 0;
  virtual void sktsystem(int n, int key_line_count, int& status) = 0;
  virtual void sktfilename(std::string_view name) = 0;
  virtual void sktforcefield(std::string_view forcefield) = 0;
  virtual void sktkeyline(int number, std::string_view line) = 0;
  virtual void sktcoords(int n, const Array1<double>& x, const Array1<double>& y, const Array1<double>& z) = 0;
  virtual void sktconnect(int n, const Array1<double>& c1, const Array1<double>& c2, const Array1<double>& c3,
                          const Array1<double>& c4) = 0;
  virtual void skttypes(int n, const Array1<int>& types) = 0;
  virtual void sktname(int atom, std::string_view name) = 0;
  virtual void sktdescription(int atom, std::string_view description) = 0;
  virtual void sktatomic(int n, const Array1<int>& atomic) = 0;
  virtual void sktmass(int n, const Array1<double>& mass) = 0;
  virtual void sktcharge(int n, const Array1<double>& charge) = 0;
  virtual void sktcommit(int& status) = 0;
  virtual void sktupdatesetup(int n, int kind, int polar_count, int& status) = 0;
  virtual void sktpoll(int& status) = 0;
  virtual void sktbegin() = 0;
  virtual void sktstep(int cycle) = 0;
  virtual void skttime(double time) = 0;
  virtual void sktenergy(double energy) = 0;
  virtual void sktgradient(int n, const Array1<double>& gx, const Array1<double>& gy, const Array1<double>& gz) = 0;
  virtual void sktvector1(int n, const Array1<double>& vx, const Array1<double>& vy, const Array1<double>& vz) = 0;
  virtual void sktvector2(int n, const Array1<double>& vx, const Array1<double>& vy, const Array1<double>& vz) = 0;
  virtual void sktinduced(int n, const Array1<double>& ux, const Array1<double>& uy, const Array1<double>& uz) = 0;
  virtual void sktend() = 0;
  virtual void sktdone() = 0;
  virtual void sktshutdown() = 0;
  virtual void sktrelease() = 0;
};

// The transport used by the link; the default one has no interface behind it.
GuiTransport& gui_transport();
// Replaces the transport (nullptr restores the default).
void set_gui_transport(GuiTransport* transport);

// Starts the link and sends the system description.
void sktinit();
// Sends an optimisation frame (the first call starts the link).
void sktsendopt(int cycle, double energy);
// Sends a dynamics frame (the first call starts the link).
void sktsenddyn(int step, double step_length, double energy);
// Re-sends the last frame and closes the link.
void sktclose();

}  // namespace varnos
