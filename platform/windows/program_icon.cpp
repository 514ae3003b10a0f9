// The program's own icon resource as RGBA pixels for the default window icon.
#include "platform/program_icon.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/windows/program_icon_resource.hpp"

namespace platform {
namespace win {
namespace {

// Releases the icon and its two bitmaps on every path.
struct IconHandles {
  HICON icon = nullptr;
  ICONINFO info{};
  ~IconHandles() {
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    if (icon != nullptr) DestroyIcon(icon);
  }
};

// 32-bit BGRA rows from the top, exactly `height` rows or nothing.
std::optional<std::vector<uint8_t>> read_bitmap_pixels(HBITMAP bitmap, int width, int height) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return std::nullopt;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  int rows =
      GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (rows != height) return std::nullopt;
  return pixels;
}

}  // namespace

int icon_size_from_metric(int metric) { return metric < 1 ? 32 : metric; }

std::optional<manifest::Icon> load_icon_resource_rgba(int resource_id, int width, int height) {
  HMODULE module = GetModuleHandleW(nullptr);
  if (module == nullptr) return std::nullopt;

  IconHandles handles;
  handles.icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resource_id), IMAGE_ICON,
                                               width, height, LR_DEFAULTCOLOR));
  if (handles.icon == nullptr) return std::nullopt;
  if (!GetIconInfo(handles.icon, &handles.info)) return std::nullopt;
  // Monochrome icons (mask only) are not supported.
  if (handles.info.hbmColor == nullptr) return std::nullopt;

  auto pixels = read_bitmap_pixels(handles.info.hbmColor, width, height);
  if (!pixels) return std::nullopt;

  bool has_alpha = false;
  for (size_t i = 3; i < pixels->size(); i += 4) {
    if ((*pixels)[i] != 0) {
      has_alpha = true;
      break;
    }
  }
  if (!has_alpha) {
    // No transparency in the colour image: take it from the mask.
    if (handles.info.hbmMask == nullptr) return std::nullopt;
    auto mask = read_bitmap_pixels(handles.info.hbmMask, width, height);
    if (!mask) return std::nullopt;
    size_t count = std::min(pixels->size(), mask->size()) / 4;
    for (size_t i = 0; i < count; ++i) (*pixels)[i * 4 + 3] = (*mask)[i * 4] == 0 ? 255 : 0;
  }

  for (size_t i = 0; i + 3 < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);

  manifest::Icon result;
  result.rgba = std::move(*pixels);
  result.width = static_cast<uint32_t>(width);
  result.height = static_cast<uint32_t>(height);
  return result;
}

}  // namespace win

std::optional<manifest::Icon> load_program_icon() {
  int width = win::icon_size_from_metric(GetSystemMetrics(SM_CXICON));
  int height = win::icon_size_from_metric(GetSystemMetrics(SM_CYICON));
  return win::load_icon_resource_rgba(win::kProgramIconResourceId, width, height);
}

}  // namespace platform
