/*
 * Assembles and runs the application around a shared AppCore. The Builder collects plugins and
 * host handlers. build moves them into a new core and runs each plugin's set-up before any toolkit
 * exists. It then makes the GUI, registers the asset and command schemes, and installs event
 * callbacks that hold the core only weakly. App::run_loop queues window creation and the set-up
 * step for when the loop is live, runs the loop, then gives plugins their exit call and cleans up.
 * Builder::run joins the two and ends the process, relaunching it when a restart was asked for.
 */
#include "shell/builder.hpp"

#include "platform/process.hpp"
#include "shell/asset_server.hpp"
#include "shell/ipc_protocol.hpp"
#include "shell/page_lifecycle.hpp"
#include "shell/page_scripts.hpp"
#include "shell/webview_setup.hpp"
#include "shell/z85.hpp"

namespace hostkit {
namespace {

// Creates the configured windows, tells the plugins, then runs the set-up step.
void on_loop_ready(const std::shared_ptr<AppCore>& core, const SetupHandler& setup,
                   const std::string& invoke_key) {
  AppHandle app(core);
  for (const auto& settings : core->manifest.config.windowConfigs) {
    // Windows whose settings say not to create them are left out at start.
    if (!settings.create) continue;
    hostkit::WebviewOptions options;
    options.start_url = start_url_for(settings);
    options.init_script = init_script_for(*core, settings.label, settings.label, invoke_key);
    options.command_bridge_script =
        command_bridge_script(hostkit::kAssetOrigin, hostkit::kIpcBase, kCommandBridgeHandler);
    options.command_bridge_scheme = hostkit::kIpcScheme;
    options.icon = core->manifest.default_window_icon;
    auto window = core->gui()->create_window(settings, options);
    // A window that fails to build ends the process rather than running with only some of the
    // configured windows.
    if (!window) platform::fail_fast("Failed to setup app: " + window.error_message());
    core->add_window(*window);
    // Plugins hear of each window right after it is added to the core, in registration order.
    for (const auto& plugin : core->plugins) plugin->on_window_created(app, **window);
  }
  // The host's set-up runs after every configured window exists, so it can reach them through the
  // handle; its failure also ends the process.
  if (setup) {
    if (auto status = setup(app); !status) {
      platform::fail_fast("Failed to setup app: " + status.error_message());
    }
  }
}

[[noreturn]] void end_process(const std::shared_ptr<AppCore>& core, int code) {
  // On restart the program is launched again, detached, with the same arguments minus the first. A
  // failed launch is ignored, and this process exits with 0 whatever the loop returned.
  if (core->restart_requested()) {
    auto args = platform::command_line_args();
    if (!args.empty()) args.erase(args.begin());
    if (auto exe = platform::current_exe()) (void)platform::spawn_detached(*exe, args);
    platform::exit_now(0);
  }
  platform::exit_now(code);
}

}  // namespace

// The key is made once per builder and shared by the command scheme handler and every window's
// init script.
Builder::Builder(GuiFactory make_gui)
    : make_gui_(std::move(make_gui)), invoke_key_(generate_invoke_key()) {}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::on_page_load(PageLoadHandler handler) {
  page_load_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_event_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHandler handler) {
  setup_handler_ = std::move(handler);
  return *this;
}

int App::run_loop() {
  // Posted rather than called, so window creation and set-up run on the loop once run() has
  // started it.
  core_->post_to_main(
      [core = core_, setup = setup_, key = invoke_key_] { on_loop_ready(core, setup, key); });
  // Blocks until the loop quits, for example when the window_destroyed callback sees the last
  // window gone.
  const int code = core_->gui()->run();
  AppHandle app(core_);
  // The exit event: the plugins' exit work (the geometry is written here).
  for (const auto& plugin : core_->plugins) plugin->on_exit(app);
  core_->cleanup_before_exit();
  return code;
}

util::Error Builder::run(manifest::AppManifest manifest) {
  auto app = build(std::move(manifest));
  if (!app) return app.error();
  // end_process never returns, so after a successful build nothing comes back from run.
  const int code = (*app)->run_loop();
  end_process(app.value()->handle().core(), code);
}

util::Result<std::unique_ptr<App>> Builder::build(manifest::AppManifest manifest) {
  // The plugins and handlers are moved out, so a second build from the same builder gets no
  // plugins and empty handlers.
  auto core = std::make_shared<AppCore>(std::move(manifest), std::move(plugins_));
  core->invoke_handler = std::move(invoke_handler_);
  core->page_load_handler = std::move(page_load_handler_);
  core->window_event_handler = std::move(window_event_handler_);
  AppHandle app(core);

  // Plugins set up in registration order; the first may end a second
  // instance. None needs the toolkit, so a second launch hands over and ends
  // without paying for it (or needing a display).
  for (const auto& plugin : core->plugins) {
    const auto& settings_map = core->manifest.config.plugins;
    const auto it = settings_map.find(plugin->name());
    // A plugin with no configuration entry gets a reference to this shared null value.
    static const nlohmann::json none;
    if (auto status = plugin->setup(app, it == settings_map.end() ? none : it->second); !status) {
      return status.error();
    }
  }

  // The GUI is made only after every plugin set-up has succeeded, so an error from any plugin
  // stops the build before any toolkit is made.
  auto gui = make_gui_(core->manifest.config.identifier);
  if (!gui) return gui.error();
  core->attach_gui(std::move(*gui));
  // The same server backs the scheme handler and the page-load callback, which drops its unclaimed
  // decoded-ahead files.
  auto assets = std::make_shared<AssetServer>(core);
  core->gui()->register_scheme(kAssetScheme, AssetServer::handler(assets));
  core->gui()->register_scheme(hostkit::kIpcScheme, make_command_scheme_handler(core, invoke_key_));

  // The callbacks hold only a weak pointer, so the GUI the core holds does not keep the core
  // alive; each callback returns quietly once the core is gone.
  std::weak_ptr<AppCore> weak = core;
  hostkit::GuiEvents events;
  events.window_event = [weak](Window& window, const WindowEvent& event) {
    auto core = weak.lock();
    if (!core) return;
    AppHandle app(core);
    // Plugins see each window event before the host's handler does.
    for (const auto& plugin : core->plugins) plugin->on_window_event(app, window, event);
    if (core->window_event_handler) core->window_event_handler(app, window, event);
  };
  events.page_load = [weak, assets](Webview& webview, const PageLoadEvent& event) {
    auto core = weak.lock();
    if (!core) return;
    // Whatever a loaded page did not ask for is not asked for at start.
    if (event.kind == PageLoadEvent::Kind::Finished) assets->forget_decoded_ahead();
    // The host hears of loads that start and finish; the shell follows the
    // commit as well.
    if (core->page_load_handler && event.kind != PageLoadEvent::Kind::Committed) {
      AppHandle app(core);
      core->page_load_handler(app, webview, event);
    }
    // The shell's own bookkeeping runs for every kind, committed included, after the host's
    // handler.
    note_page_load(core, webview, event);
  };
  events.page_process_gone = [weak](Webview& webview) {
    if (auto core = weak.lock()) note_page_process_gone(core, webview);
  };
  events.window_destroyed = [weak](const std::string& label) {
    auto core = weak.lock();
    if (!core) return;
    core->remove_window(label);
    // The loop ends when the last window has closed.
    if (core->all_windows().empty()) core->gui()->quit(0);
  };
  core->gui()->set_events(std::move(events));

  // The set-up handler goes with the App and runs only from run_loop.
  return std::make_unique<App>(core, std::move(setup_handler_), invoke_key_);
}

}  // namespace hostkit
