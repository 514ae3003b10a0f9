#pragma once
// The single-instance plugin: the first launch holds the instance lock and
// answers hand-overs; a later launch hands its command line over and ends.

#include <functional>
#include <string>
#include <vector>

#include "shell/plugin.hpp"

namespace hostkit {

// Runs in the first instance for every hand-over, on the main thread:
// (app, arguments with the program path first, working directory).
using SingleInstanceCallback =
    std::function<void(AppHandle& app, std::vector<std::string> args, std::string cwd)>;

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SingleInstanceCallback callback) : callback_(std::move(callback)) {}
  std::string name() const override { return "single-instance"; }
  util::Status setup(AppHandle& app, const nlohmann::json& settings) override;

 private:
  SingleInstanceCallback callback_;
};

}  // namespace hostkit
