// Preloaded into the program by end-to-end tests (LD_PRELOAD) to stand for
// file systems and neighbours that a test folder does not have:
//   NAMING_SHIM_LINK_ERRNO=n     link() fails with error n (no hard links)
//   NAMING_SHIM_RENAME2_ERRNO=n  renameat2() with flags fails with error n
//   NAMING_SHIM_LINK_DELAY=s     the first link() waits s seconds first
//   NAMING_SHIM_FIXED_DRAW=1     the first getrandom() gives bytes 0xa5, as
//                                another run's first draw may
//   NAMING_SHIM_KEEP_FIRST=dir   a name that link() gives a file is also given
//                                to it in the folder dir (a second hard link),
//                                which so keeps every new file's first content
//                                after later writes have replaced it
#include <dlfcn.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The value of the environment variable as a number, 0 when unset.
int setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : 0;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int link(const char* from, const char* to) {
  static bool delayed = false;
  if (const int error = setting("NAMING_SHIM_LINK_ERRNO")) {
    errno = error;
    return -1;
  }
  if (!delayed) {
    delayed = true;
    if (const int seconds = setting("NAMING_SHIM_LINK_DELAY")) ::sleep(static_cast<unsigned>(seconds));
  }
  const auto real_link = next<int (*)(const char*, const char*)>("link");
  const int result = real_link(from, to);
  const char* keep = std::getenv("NAMING_SHIM_KEEP_FIRST");
  if (result == 0 && keep != nullptr) {
    const char* slash = std::strrchr(to, '/');
    const std::string kept = std::string(keep) + "/" + (slash ? slash + 1 : to);
    const int error = errno;
    real_link(from, kept.c_str());
    errno = error;
  }
  return result;
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  const int error = setting("NAMING_SHIM_RENAME2_ERRNO");
  if (flags != 0 && error != 0) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(from_dir, from, to_dir, to,
                                                                                      flags);
}

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  static bool drawn = false;
  if (!drawn && setting("NAMING_SHIM_FIXED_DRAW")) {
    drawn = true;
    std::memset(buffer, 0xa5, length);
    return static_cast<ssize_t>(length);
  }
  return next<ssize_t (*)(void*, size_t, unsigned int)>("getrandom")(buffer, length, flags);
}
