// Test support: stand-ins for the calls by which a new file is named
// (set_naming_calls), as a file system without hard links or without a
// rename that refuses a taken name answers them.  Each fails with the error
// set for it and counts its calls.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "frame/io.h"

namespace varnos::testing {

struct FailingNamingCalls {
  static inline int link_error = 0, rename_error = 0, symlink_error = 0, close_error = 0;
  static inline int links_tried = 0, renames_tried = 0;
  static int link(const char*, const char*) {
    ++links_tried;
    errno = link_error;
    return -1;
  }
  static int rename_noreplace(const char*, const char*) {
    ++renames_tried;
    errno = rename_error;
    return -1;
  }
  static int symlink(const char*, const char*) {
    errno = symlink_error;
    return -1;
  }
  // Closes the descriptor, then reports the error set (as a close whose
  // delayed write failed).
  static int close_claim(int fd) {
    ::close(fd);
    errno = close_error;
    return -1;
  }
  // The naming calls whose errors are not 0 fail with them; the others are
  // the system's.
  static NamingCalls failing(int link, int rename, int symlink, int close = 0) {
    link_error = link;
    rename_error = rename;
    symlink_error = symlink;
    close_error = close;
    links_tried = renames_tried = 0;
    return {.link = link ? FailingNamingCalls::link : nullptr,
            .rename_noreplace = rename ? FailingNamingCalls::rename_noreplace : nullptr,
            .symlink = symlink ? FailingNamingCalls::symlink : nullptr,
            .close_claim = close ? FailingNamingCalls::close_claim : nullptr};
  }
};

}  // namespace varnos::testing
