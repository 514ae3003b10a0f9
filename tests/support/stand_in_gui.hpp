#pragma once
// A back end without a display for tests and benchmarks that drive the
// application's logic: it makes no windows and runs no loop, and its
// dialogs are the ones the caller gives.

#include "shell/gui.hpp"

namespace test_support {

class StandInGui final : public hostkit::Gui {
 public:
  explicit StandInGui(hostkit::Dialogs& dialogs) : dialogs_(dialogs) {}

  void set_events(hostkit::GuiEvents) override {}
  void register_scheme(const std::string&, hostkit::SchemeHandler) override {}
  util::Result<std::shared_ptr<hostkit::Window>> create_window(
      const manifest::WindowSettings&, const hostkit::WebviewOptions&) override {
    return util::make_error("the stand-in back end makes no windows");
  }
  int run() override { return 0; }
  void quit(int) override {}
  void post(std::function<void()>) override {}
  void post_after(std::chrono::milliseconds, std::function<void()>) override {}
  bool on_main_thread() const override { return false; }
  hostkit::Dialogs& dialogs() override { return dialogs_; }

 private:
  hostkit::Dialogs& dialogs_;
};

}  // namespace test_support
