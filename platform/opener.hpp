#pragma once
// Opening addresses with the system's default handler.

#include <string>

#include "util/result.hpp"

namespace platform {

util::Status open_with_default_handler(const std::string& url);

}  // namespace platform
