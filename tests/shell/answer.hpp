/*
 * Builds an invoke request whose responder writes into a shared Answer. A test can then read ok,
 * value and the number of answers after the request itself has gone.
 */
#pragma once
// Captures the one answer of a request.

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "shell/invoke.hpp"

namespace test {

// count lets a test check that the responder fired exactly once; ok and value keep only the latest
// answer.
struct Answer {
  int count = 0;
  bool ok = false;
  nlohmann::json value;
};

inline hostkit::InvokeRequest make_request(const std::string& command, hostkit::InvokeBody body,
                                           std::shared_ptr<Answer> answer,
                                           const std::string& label = "main") {
  hostkit::InvokeRequest request;
  request.command = command;
  request.body = std::move(body);
  request.webview_label = label;
  request.window_label = label;
  // The lambda holds the shared_ptr, so the Answer lives at least as long as the responder.
  request.responder = hostkit::InvokeResponder([answer](bool ok, nlohmann::json value) {
    ++answer->count;
    answer->ok = ok;
    answer->value = std::move(value);
  });
  return request;
}

inline hostkit::InvokeBody json_body(const std::string& text) {
  return hostkit::InvokeBody{nlohmann::json::parse(text)};
}

}  // namespace test
