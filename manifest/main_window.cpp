#include "manifest/main_window.hpp"

namespace manifest {

WindowSettings main_window_settings(const std::string& title) {
  WindowSettings main;
  main.label = "main";
  main.url = WindowUrl{WindowUrl::Kind::App, "index.html"};
  // The page handles dropped files itself.
  main.dragDropEnabled = false;
  main.center = true;
  main.width = 1360;
  main.height = 860;
  main.minWidth = 960;
  main.minHeight = 640;
  main.title = title;
  // Shown by the host once the page has loaded, so no blank frame flashes.
  main.visible = false;
  // The page draws its own title bar.
  main.decorations = false;
  main.backgroundColor = Rgba{246, 245, 242, 255};
  return main;
}

}  // namespace manifest
