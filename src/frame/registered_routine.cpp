/*
 * Builds and writes the two error messages of the RegisteredRoutine template, then stops the run;
 * standing outside the template, one copy serves each routine type.
 */
#include "frame/registered_routine.h"

#include <string>

#include "frame/fatal.h"
#include "frame/io.h"

namespace varnos {

void routine_not_registered(std::string_view routine, std::string_view what) {
  write_message(" " + std::string(routine) + "  --  No Routine Registered for " + std::string(what) +
                "; the Program must Call register_subsystems() at its Start");
  fatalstop();
}

void routine_registered_twice(std::string_view routine, std::string_view what) {
  write_message(" " + std::string(routine) + "  --  Two Different Routines Registered for " + std::string(what));
  fatalstop();
}

}  // namespace varnos
