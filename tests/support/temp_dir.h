// Test support: a fresh scratch directory that becomes the current directory
// for the lifetime of the object, and a helper to write small files into it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <stdlib.h>

namespace varnos::testing {

class TempDir {
 public:
  TempDir() {
    namespace fs = std::filesystem;
    old_ = fs::current_path();
    std::string templ = (fs::temp_directory_path() / "varnos_test_XXXXXX").string();
    path_ = ::mkdtemp(templ.data());
    fs::current_path(path_);
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  static void write(const std::string& name, const std::string& content) {
    std::ofstream f(name);
    f << content;
  }
  static std::string read(const std::string& name) {
    std::ifstream f(name);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

}  // namespace varnos::testing
