// Helper program driven by the Windows tests. Its role and settings come from
// environment variables, so its command line stays exactly what a test
// passes:
//   LORIVEX_PROBE_ROLE  first | second | fail_fast | allocate_absurd | exit_now | args
//   LORIVEX_PROBE_ID    application identifier (first, second)
//   LORIVEX_PROBE_OUT   file the probe writes its findings to
//   LORIVEX_PROBE_EXPECT    first: messages to receive before ending (default 1)
//   LORIVEX_PROBE_BLOCK_MS  first: time the receiver blocks per message
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/handover_message.hpp"
#include "platform/process.hpp"
#include "platform/single_instance.hpp"
#include "tests/windows/record_file.hpp"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

int run_first(const std::string& id, const std::string& out) {
  int expected = env("LORIVEX_PROBE_EXPECT").empty() ? 1 : std::stoi(env("LORIVEX_PROBE_EXPECT"));
  int block_ms =
      env("LORIVEX_PROBE_BLOCK_MS").empty() ? 0 : std::stoi(env("LORIVEX_PROBE_BLOCK_MS"));
  int received = 0;
  auto decision = platform::acquire_single_instance(
      id,
      [&](const platform::HandoverMessage& message) {
        if (block_ms > 0) Sleep(static_cast<DWORD>(block_ms));
        platform::HandedOverCommandLine decoded;
        if (platform::decode_handover_message(message, decoded)) {
          tests::append_record(out, decoded.working_directory, decoded.args);
        }
        ++received;
      },
      {});
  if (!decision.first) return 3;

  // Pump messages until the expected hand-overs arrived (or 60 s passed).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (received < expected && std::chrono::steady_clock::now() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  decision.lock.reset();
  return received == expected ? 0 : 4;
}

int run_second(const std::string& id) {
  auto decision = platform::acquire_single_instance(id, {}, {});
  if (decision.first) return 3;
  platform::HandoverMessage message;
  message.payload = platform::encode_handover_payload(platform::current_dir_utf8(),
                                                      platform::command_line_args());
  platform::hand_over_to_first_instance(id, message);
  return 0;
}

// Where the compiler cannot prove an allocation unused.
char* volatile g_kept;

std::string exit_handler_file;
void on_exit() {
  if (FILE* f = std::fopen(exit_handler_file.c_str(), "wb")) std::fclose(f);
}

}  // namespace

int main() {
  std::string role = env("LORIVEX_PROBE_ROLE");
  std::string out = env("LORIVEX_PROBE_OUT");
  if (role == "first") return run_first(env("LORIVEX_PROBE_ID"), out);
  if (role == "second") return run_second(env("LORIVEX_PROBE_ID"));
  if (role == "fail_fast") {
    exit_handler_file = out;
    std::atexit(on_exit);
    platform::fail_fast("probe stopped: boom");
  }
  if (role == "allocate_absurd") {
    exit_handler_file = out;
    std::atexit(on_exit);
    g_kept = new char[size_t(1) << 62];  // stops fail-fast
    return 4;
  }
  if (role == "exit_now") {
    exit_handler_file = out;
    std::atexit(on_exit);
    platform::exit_now(7);
  }
  if (role == "args") {
    tests::append_record(out, platform::current_dir_utf8(), platform::command_line_args());
    return 0;
  }
  return 2;
}
