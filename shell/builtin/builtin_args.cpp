/*
 * Helpers shared by the built-in command groups. They read typed arguments from an invoke body,
 * turn results into answers to the page, convert window types to JSON and parse colours. The type
 * errors here go through arg_error, so each names the argument and the command. answer is where a
 * JsonResult becomes a resolve or a reject on the request's responder.
 */
#include "shell/builtin/builtin_args.hpp"

#include "shell/json_describe.hpp"
#include "util/percent_encoding.hpp"

namespace hostkit {

util::Error arg_error(const std::string& command, const std::string& key,
                      const std::string& reason) {
  return util::make_error("invalid args `" + key + "` for command `" + command + "`: " + reason);
}

util::Result<uint32_t> required_u32(const std::string& command, const InvokeBody& body,
                                    const std::string& key) {
  auto found = ArgReader(command, body).required(key);
  if (!found) return std::move(found).error();
  const nlohmann::json& value = **found;
  // The two branches cover JSON integers stored as unsigned and as signed; 4294967296, -1, 1.0 and
  // strings all fail.
  if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX)
    return static_cast<uint32_t>(value.get<uint64_t>());
  if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= UINT32_MAX)
    return static_cast<uint32_t>(value.get<int64_t>());
  return arg_error(command, key, "invalid type: " + describe_json_value(value) + ", expected u32");
}

util::Result<double> required_number(const std::string& command, const InvokeBody& body,
                                     const std::string& key) {
  auto found = ArgReader(command, body).required(key);
  if (!found) return std::move(found).error();
  const nlohmann::json& value = **found;
  // Any JSON number, integer or floating, is accepted and read as a double.
  if (!value.is_number())
    return arg_error(command, key,
                     "invalid type: " + describe_json_value(value) + ", expected f64");
  return value.get<double>();
}

void answer(InvokeRequest& request, JsonResult result) {
  if (result) {
    request.responder.resolve(std::move(*result));
  } else {
    // A rejection carries only the error's message text.
    request.responder.reject(result.error_message());
  }
}

nlohmann::json to_json(const PhysicalSize& size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json to_json(const PhysicalPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json to_json(const Monitor& monitor) {
  return {{"name", monitor.name},
          {"position", to_json(monitor.position)},
          {"size", to_json(monitor.size)},
          {"scaleFactor", monitor.scale_factor}};
}

// Any theme other than Dark maps to "light".
nlohmann::json to_json(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

namespace {

util::Result<uint8_t> channel(const nlohmann::json& value) {
  // Only integer JSON numbers from 0 to 255 pass; 128.0, 256 and -1 all fail.
  if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= 255)
    return static_cast<uint8_t>(value.get<int64_t>());
  return util::make_error("colour components must be integers from 0 to 255");
}

util::Result<Rgba> parse_hex(const std::string& text) {
  const util::Error invalid = util::make_error("invalid colour: " + text);
  // A value without a leading '#' or with any non-hex character is invalid before any length
  // check.
  if (text.empty() || text[0] != '#') return invalid;
  std::string digits = text.substr(1);
  for (char c : digits)
    if (util::hex_digit_value(c) < 0) return invalid;
  // Short forms double each digit: "#f80" becomes "ff8800" and then gains "ff" as opaque alpha,
  // while "#f808" becomes "ff880088".
  if (digits.size() == 3 || digits.size() == 4) {
    std::string wide;
    for (char c : digits) wide += {c, c};
    digits = wide;
  }
  if (digits.size() == 6) digits += "ff";
  // A bare "#" or five, seven or more than eight digits end here as invalid.
  if (digits.size() != 8) return invalid;
  uint8_t parts[4];
  // Each pair is read high digit first, so "ff8800ff" gives 255, 136, 0, 255.
  for (int i = 0; i < 4; ++i)
    parts[i] = static_cast<uint8_t>(util::hex_digit_value(digits[2 * i]) * 16 +
                                    util::hex_digit_value(digits[2 * i + 1]));
  return Rgba{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

util::Result<Rgba> parse_color(const nlohmann::json& value) {
  if (value.is_string()) return parse_hex(value.get<std::string>());
  // The components stay where they are in the page's value.
  std::vector<const nlohmann::json*> parts;
  // Takes an array of three or four parts, or an object with red, green and blue and an optional
  // alpha; other keys are ignored.
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    for (const auto& part : value) parts.push_back(&part);
  } else if (value.is_object() && value.contains("red") && value.contains("green") &&
             value.contains("blue")) {
    parts = {&value["red"], &value["green"], &value["blue"]};
    if (value.contains("alpha")) parts.push_back(&value["alpha"]);
  } else {
    return util::make_error("a colour is [r, g, b, a], {red, green, blue, alpha} or \"#rrggbb\"");
  }
  // Alpha stays 255 when only three parts are given; the first part that is not a valid channel
  // fails the whole colour.
  uint8_t rgba[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < parts.size(); ++i) {
    auto component = channel(*parts[i]);
    if (!component) return std::move(component).error();
    rgba[i] = *component;
  }
  return Rgba{rgba[0], rgba[1], rgba[2], rgba[3]};
}

}  // namespace hostkit
