#pragma once
// A page command: a name, arguments (a JSON value, or raw bytes plus request
// headers), the calling web view and window, and exactly one answer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/page_command_grants.hpp"
#include "util/result.hpp"

namespace hostkit {

class Webview;
class Window;

// Header names compare without regard to ASCII case.
struct CaseInsensitiveLess {
  using is_transparent = void;  // header lookups by string_view, without a copy
  bool operator()(std::string_view a, std::string_view b) const;
};

using Headers = std::map<std::string, std::string, CaseInsensitiveLess>;

using Bytes = std::vector<uint8_t>;

struct InvokeBody {
  std::variant<nlohmann::json, Bytes> value;

  bool is_json() const { return value.index() == 0; }
  bool is_raw() const { return value.index() == 1; }
  const nlohmann::json& json() const { return std::get<0>(value); }
  const Bytes& raw() const { return std::get<1>(value); }
  Bytes& raw() { return std::get<1>(value); }
};

// The one-shot answer channel of a request. Thread-safe; the first answer
// wins and later ones are dropped. A responder destroyed without an answer
// answers with an error, so the page never waits forever.
class InvokeResponder {
 public:
  using Sink = std::function<void(bool ok, nlohmann::json value)>;
  explicit InvokeResponder(Sink sink);
  InvokeResponder() = default;

  void resolve(nlohmann::json value) const;
  // The page receives `message` as the error (a JSON string).
  void reject(const std::string& message) const;
  void reject_json(nlohmann::json value) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct InvokeRequest {
  std::string command;
  InvokeBody body;
  Headers headers;
  std::string webview_label;
  std::string window_label;
  manifest::CallerOrigin origin = manifest::CallerOrigin::Local;
  std::string page_url;  // address of the calling page
  // The grant rules that allowed the command (they carry no scope here).
  std::vector<manifest::GrantRule> granted_by;
  InvokeResponder responder;
};

// Reads command arguments the way the shell's command-argument reader does,
// with its error texts:
//   "invalid args `{key}` for command `{cmd}`: {reason}"
// Values are handed out as pointers into the body, never copied: the body
// comes from the page and copying a JSON value recurses.
class ArgReader {
 public:
  ArgReader(const std::string& command, const InvokeBody& body) : command_(command), body_(body) {}
  // Required key of any JSON type (null included); error when absent. Never null.
  util::Result<const nlohmann::json*> required(const std::string& key) const;
  util::Result<bool> required_bool(const std::string& key) const;
  util::Result<std::string> required_string(const std::string& key) const;
  // Optional: absent or null gives nullopt (nullptr for `optional`).
  util::Result<std::optional<std::string>> optional_string(const std::string& key) const;
  util::Result<std::optional<bool>> optional_bool(const std::string& key) const;
  util::Result<const nlohmann::json*> optional(const std::string& key) const;

 private:
  std::string command_;  // owned: callers often pass a literal
  const InvokeBody& body_;
};

}  // namespace hostkit
