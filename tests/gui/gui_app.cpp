#include "tests/gui/gui_app.hpp"
#include "backends/gtk/gtk_gui.hpp"
#include "platform/program_icon.hpp"

#include "tests/gui/window_manager.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "backends/gtk/main_thread.hpp"
#include "host/src/invoke_handler.hpp"
#include "host/src/presentation.hpp"
#include "manifest/app_manifest.hpp"
#include "shell/builder.hpp"
#include "shell/plugins/dialog/dialog_plugin.hpp"
#include "shell/plugins/opener/opener_plugin.hpp"
#include "shell/plugins/process/process_plugin.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scratch_files.hpp"
#include "tests/support/webview_eval.hpp"

namespace manifest {
// The fixture's embedded files, from which main builds the app manifest.
const EmbeddedAssetTable& gui_fixture_assets();
}

namespace gui_test {
namespace {

using test_files::write_file;

// Set in main before the driver starts and cleared after it joins; gui() and test_invoke_handler
// dereference it, so they may only run in between.
GuiApp* g_app = nullptr;

// A stand-in for the desktop's browser: the desktop entry is the default
// handler of https addresses and records what it was given.
void install_stand_in_browser(const std::filesystem::path& home,
                              const std::filesystem::path& recorded) {
  // The script writes to a .tmp file and renames it, so the recorded file only appears once it
  // holds the whole address.
  const auto script = home / "browser.sh";
  write_file(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + recorded.string() + ".tmp'\nmv '" +
                         recorded.string() + ".tmp' '" + recorded.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  std::filesystem::create_directories(home / "data" / "applications");
  // Exec hands the address to the script as %u, and MimeType claims https addresses.
  write_file(home / "data" / "applications" / "stand-in-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=\"" + script.string() +
                 "\" %u\nMimeType=x-scheme-handler/https;\n");
  std::filesystem::create_directories(home / "config");
  // mimeapps.list under the XDG_CONFIG_HOME set below makes the entry the default https handler.
  write_file(home / "config" / "mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=stand-in-browser.desktop;\n");
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  // The cache folder also lives in the scratch home and XDG_CACHE_HOME points there.
  std::filesystem::create_directories(home / "cache");
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
}

// 32-bit FNV-1a with its standard offset basis and prime: each byte is xored in, then the hash is
// multiplied, wrapping modulo 2^32. Empty input gives the offset basis.
uint32_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint32_t hash = 2166136261u;
  for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

// The test-only host commands first, then the program's own dispatcher.
bool test_invoke_handler(hostkit::AppHandle& app, hostkit::InvokeRequest& request) {
  // A JSON body is refused with "expected raw bytes"; the route test expects exactly this answer.
  if (request.command == kChecksumCommand) {
    if (!request.body.is_raw()) {
      request.responder.reject("expected raw bytes");
    } else {
      request.responder.resolve(
          {{"size", request.body.raw().size()}, {"fnv1a", fnv1a(request.body.raw())}});
    }
    return true;
  }
  // Only raw bodies are echoed; a JSON body for this command falls through to the program's
  // dispatcher.
  if (request.command == kEchoCommand && request.body.is_raw()) {
    request.responder.resolve(nlohmann::json::binary(std::move(request.body.raw())));
    return true;
  }
  if (request.command == kBytesCommand) {
    // The bytes 0 to 255 in order, which the route test compares with the same list.
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    request.responder.resolve(nlohmann::json::binary(std::move(bytes)));
    return true;
  }
  if (request.command == kRecordCommand) {
    // The counter lets tests see whether a request really ran or was refused first.
    ++g_app->record_calls;
    request.responder.resolve(nullptr);
    return true;
  }
  // The return value tells the caller whether any handler took the command.
  return host::app_invoke_handler(app, request);
}

std::string page_ready_condition() {
  // True once the document has loaded and the init script has set up the internals.
  return "document.readyState === 'complete' && !!window.__HOSTKIT_INTERNALS__";
}

}  // namespace

GuiApp& gui() { return *g_app; }

// Valid only while "main" exists; the cast assumes the GTK backend made it.
gtk::GtkHostWindow& GuiApp::window() const {
  return dynamic_cast<gtk::GtkHostWindow&>(*app.get_window("main"));
}

gtk::GtkHostWebview& GuiApp::webview() const {
  return dynamic_cast<gtk::GtkHostWebview&>(*window().webview());
}

nlohmann::json eval(const std::string& body, std::chrono::milliseconds timeout) {
  const std::string text = testing_support::eval_in_page(gui().webview(), body, timeout);
  // Parsed without exceptions; any text that is not JSON records a test failure and yields null.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    ADD_FAILURE() << "script failed: " << text;
    return nullptr;
  }
  return value;
}

nlohmann::json invoke(const std::string& command, const std::string& args_js) {
  // The command name is JSON-encoded so that it becomes a script string literal, while args_js
  // goes in as raw script. A rejection with an Error becomes "thrown: " plus its message; any
  // other rejection value is returned unchanged.
  return eval("try { return {ok: true, value: await window.__HOSTKIT_INTERNALS__.invoke(" +
              nlohmann::json(command).dump() + ", " + args_js +
              ")}; } catch (e) { return {ok: false, value: (e instanceof Error) ? "
              "'thrown: ' + e.message : e}; }");
}

bool load_page(const std::string& url) {
  auto* view = gui().webview().view();
  // WebKit calls go to the main thread; this thread only posts the load and polls.
  gtk::post_to_main([view, url] { webkit_web_view_load_uri(view, url.c_str()); });
  // Asked inside the page: the view's own address changes before the old
  // document has gone.
  return eventually([&] {
    return testing_support::eval_in_page(
               gui().webview(), "return location.href.startsWith(" + nlohmann::json(url).dump() +
                                    ") && " + page_ready_condition() + ";") == "true";
  });
}

bool load_fixture_page() { return load_page("hostkit://localhost/"); }

// The marker lives in the old document, so the check only passes once a new document has replaced
// it. This allows up to 60 s.
bool navigate_in_page(const std::string& navigation) {
  auto& webview = gui().webview();
  if (testing_support::eval_in_page(
          webview, "window.__left_behind = true; " + navigation + "; return true;") != "true")
    return false;
  const std::string replaced = "return !window.__left_behind && " + page_ready_condition() + ";";
  return eventually([&] { return testing_support::eval_in_page(webview, replaced) == "true"; },
                    60000);
}

void drain_main_loop() {
  // Returns once the main loop has run a job posted after everything queued so far by this thread.
  std::promise<void> done;
  gui().app.run_on_main([&] { done.set_value(); });
  done.get_future().wait();
}

// Polls every 50 ms and checks once more after the deadline, so a timeout of 0 still tests the
// condition once.
bool eventually(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

bool xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  testing_support::ChildProcess child(argv);
  // An empty status means no exit within 10 s, which counts as failure, as does any nonzero exit.
  const auto status = child.wait(std::chrono::seconds(10));
  return status && *status == 0;
}

}  // namespace gui_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  test_files::ScratchFolder home;
  gui_test::install_stand_in_browser(home.path(), home / "opened");

  // Maximizing and moving by the pointer are the window manager's work.
  // A freshly started display may refuse the first clients for a moment.
  std::unique_ptr<testing_support::ChildProcess> openbox;
  // At most five starts; each waits until a window manager answers or that openbox has exited.
  for (int attempt = 0; attempt < 5 && !window_manager_running(); ++attempt) {
    openbox = std::make_unique<testing_support::ChildProcess>(
        std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"});
    gui_test::eventually([&] { return window_manager_running() || !openbox->running(); });
  }
  if (!window_manager_running()) {
    std::fprintf(stderr, "openbox did not start: %s\n", openbox ? openbox->output().c_str() : "");
    return 1;
  }

  // A session bus of its own, with a desktop portal that says light.
  testing_support::PrivateSessionBus bus;
  if (!bus.ready()) {
    std::fprintf(stderr, "no session bus: %s\n", bus.problem().c_str());
    return 1;
  }
  testing_support::StandInPortal portal(bus, 2);
  if (!portal.ready()) {
    std::fprintf(stderr, "the stand-in portal did not start: %s\n", portal.output().c_str());
    return 1;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

  // The test handler is installed in place of the program's, and it forwards everything it does
  // not know to that handler.
  hostkit::Builder builder(gtk::create_gui);
  builder.plugin(std::make_unique<hostkit::OpenerPlugin>())
      .plugin(std::make_unique<hostkit::DialogPlugin>())
      .plugin(std::make_unique<hostkit::ProcessPlugin>())
      .invoke_handler(gui_test::test_invoke_handler)
      .on_window_event(host::on_main_window_event);
  auto built = builder.build(
      manifest::build_app_manifest(manifest::gui_fixture_assets(), platform::load_program_icon())
          .value());
  if (!built) {
    std::fprintf(stderr, "build failed: %s\n", built.error_message().c_str());
    return 1;
  }
  auto& app = *built;
  gui_test::GuiApp state{app->handle(), portal, home.path(), home / "opened"};
  gui_test::g_app = &state;

  std::promise<int> result;
  // The tests run on their own thread because run_loop below holds the main thread until the app
  // exits.
  std::thread driver([&] {
    using testing_support::wait_in_page;
    // The window is created inside the loop, so the driver waits up to 20 s for it.
    const bool ready = gui_test::eventually([&] { return !!state.app.get_window("main"); }, 20000);
    if (!ready) {
      std::fprintf(stderr, "main was not created\n");
      result.set_value(1);
    } else {
      (void)state.window().show();
      if (!wait_in_page(state.webview(), gui_test::page_ready_condition())) {
        std::fprintf(stderr, "the fixture page did not load\n");
        result.set_value(1);
      } else {
        result.set_value(RUN_ALL_TESTS());
      }
    }
    // Reached on every path, so run_loop returns even when no test ran.
    state.app.exit(0);
  });
  (void)app->run_loop();
  // Set only after the loop has ended; the close test polls this flag.
  state.loop_ended = true;
  driver.join();
  gui_test::g_app = nullptr;
  return result.get_future().get();
}
