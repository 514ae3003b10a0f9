#pragma once
// Which shared libraries a running process has mapped, read from its
// /proc/<pid>/maps.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace testing_support {

// The updater's libraries, which a start must not map.
inline const std::vector<std::string> kUpdaterLibraries = {"libcurl", "libssl", "libcrypto",
                                                           "libzip"};

// Those of `names` (file-name prefixes such as "libcurl") that `pid` maps.
std::set<std::string> mapped_libraries(pid_t pid, const std::vector<std::string>& names);

// The same, as "libcurl,libssl" (in the order of `names`), or "none".
std::string mapped_libraries_text(pid_t pid, const std::vector<std::string>& names);

}  // namespace testing_support
