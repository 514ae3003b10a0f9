// The command-argument reader. Its texts are what the page receives, so they
// are kept byte for byte.

#include "shell/invoke.hpp"
#include "shell/json_describe.hpp"

namespace hostkit {

namespace {

using JsonPointer = util::Result<const nlohmann::json*>;

// With key "path", command "open" and reason "x", this gives "invalid args `path` for command
// `open`: x".
std::string outer_text(const std::string& key, const std::string& command,
                       const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// Names the value actually found before the expected kind, as in "invalid type: <description>,
// expected a string".
std::string invalid_type(const nlohmann::json& found, const char* expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + expected;
}

// The value under `key` inside the body: nullptr when absent. Raw-bytes
// bodies hold no keys and answer their own text; non-object JSON holds no keys.
JsonPointer lookup(const std::string& command, const InvokeBody& body, const std::string& key) {
  // A raw body fails every lookup, optional keys included, since both required and optional go
  // through here.
  if (body.is_raw()) {
    return util::make_error(outer_text(key, command,
                                       "command " + command + " expected a value for key " + key +
                                           " but the IPC call used a bytes payload"));
  }
  const nlohmann::json& args = body.json();
  // A non-object body, such as an array or null, reads as if every key were absent. Required keys
  // then report missing, and optional keys read as unset.
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  if (it == args.end()) return nullptr;
  return &*it;
}

util::Error missing(const std::string& command, const std::string& key) {
  return util::make_error(
      outer_text(key, command, "command " + command + " missing required key " + key));
}

}  // namespace

// Three outcomes: a lookup error passes through, an absent key becomes the missing-key error, and
// otherwise the value's pointer is returned. A present JSON null is returned as is and fails the
// later type check.
JsonPointer ArgReader::required(const std::string& key) const {
  auto found = lookup(command_, body_, key);
  if (found && !*found) return missing(command_, key);
  return found;
}

util::Result<bool> ArgReader::required_bool(const std::string& key) const {
  auto value = required(key);
  if (!value) return std::move(value).error();
  if (!(*value)->is_boolean())
    return util::make_error(outer_text(key, command_, invalid_type(**value, "a boolean")));
  return (*value)->get<bool>();
}

util::Result<std::string> ArgReader::required_string(const std::string& key) const {
  auto value = required(key);
  if (!value) return std::move(value).error();
  if (!(*value)->is_string())
    return util::make_error(outer_text(key, command_, invalid_type(**value, "a string")));
  return (*value)->get<std::string>();
}

JsonPointer ArgReader::optional(const std::string& key) const {
  auto found = lookup(command_, body_, key);
  // For optional keys, JSON null counts as absent, so {"k": null} and {} both give an empty
  // optional.
  if (found && *found && (*found)->is_null()) return nullptr;
  return found;
}

util::Result<std::optional<std::string>> ArgReader::optional_string(const std::string& key) const {
  auto value = optional(key);
  if (!value) return std::move(value).error();
  // Only an absent or null key is unset. A present value of the wrong type is an error, not
  // ignored.
  if (!*value) return std::optional<std::string>{};
  if (!(*value)->is_string())
    return util::make_error(outer_text(key, command_, invalid_type(**value, "a string")));
  return std::optional<std::string>{(*value)->get<std::string>()};
}

util::Result<std::optional<bool>> ArgReader::optional_bool(const std::string& key) const {
  auto value = optional(key);
  if (!value) return std::move(value).error();
  if (!*value) return std::optional<bool>{};
  if (!(*value)->is_boolean())
    return util::make_error(outer_text(key, command_, invalid_type(**value, "a boolean")));
  return std::optional<bool>{(*value)->get<bool>()};
}

}  // namespace hostkit
