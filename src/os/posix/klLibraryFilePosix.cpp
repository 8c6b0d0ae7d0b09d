#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "klFiles.h"

namespace {

// The C locale's names, so the text does not depend on the host's locale settings.
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

std::string LongDateText(time_t Time) {
  struct tm Local {};
  if (!::localtime_r(&Time, &Local)) return "";
  return std::string(kDayNames[Local.tm_wday]) + ", " + std::to_string(Local.tm_mday) + " " +
         kMonthNames[Local.tm_mon] + " " + std::to_string(Local.tm_year + 1900);
}

}  // namespace

std::string LibraryFilePath() {
  Dl_info Info{};
  if (::dladdr(reinterpret_cast<void*>(&LibraryFilePath), &Info) == 0 || !Info.dli_fname) return "";
  char* Real = ::realpath(Info.dli_fname, nullptr);
  if (!Real) return Info.dli_fname;
  std::string Path = Real;
  std::free(Real);
  return Path;
}

std::string LibraryDateText() {
  struct stat Info {};
  const std::string Path = LibraryFilePath();
  // A file that cannot be found gives the date of time stamp zero.
  const time_t Time = !Path.empty() && ::stat(Path.c_str(), &Info) == 0 ? Info.st_mtime : 0;
  return LongDateText(Time);
}
