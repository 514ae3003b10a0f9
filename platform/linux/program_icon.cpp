// The program's icon, a PNG linked into the executable, decoded to RGBA.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "platform/program_icon.hpp"

// Bounds of the embedded PNG bytes (program_icon_blob.S).
extern "C" const unsigned char lorivex_program_icon_png[];
extern "C" const unsigned char lorivex_program_icon_png_end[];

namespace platform {
namespace {

struct PixbufLoader {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  ~PixbufLoader() {
    if (loader != nullptr) g_object_unref(loader);
  }
};

}  // namespace

std::optional<manifest::Icon> load_program_icon() {
  const size_t size = size_t(lorivex_program_icon_png_end - lorivex_program_icon_png);
  PixbufLoader holder;
  if (holder.loader == nullptr || size == 0) return std::nullopt;
  const bool written =
      gdk_pixbuf_loader_write(holder.loader, lorivex_program_icon_png, size, nullptr);
  // Closing is required even after a failed write.
  const bool closed = gdk_pixbuf_loader_close(holder.loader, nullptr);
  if (!written || !closed) return std::nullopt;
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(holder.loader);  // owned by the loader
  if (decoded == nullptr || gdk_pixbuf_get_bits_per_sample(decoded) != 8 ||
      gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB) {
    return std::nullopt;
  }
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);  // a copy with 4 channels
  if (rgba == nullptr) return std::nullopt;

  manifest::Icon icon;
  icon.width = uint32_t(gdk_pixbuf_get_width(rgba));
  icon.height = uint32_t(gdk_pixbuf_get_height(rgba));
  const size_t row_bytes = size_t(icon.width) * 4;
  const size_t stride = size_t(gdk_pixbuf_get_rowstride(rgba));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  icon.rgba.resize(row_bytes * icon.height);
  for (uint32_t row = 0; row < icon.height; ++row) {
    std::memcpy(icon.rgba.data() + row * row_bytes, pixels + row * stride, row_bytes);
  }
  g_object_unref(rgba);
  return icon;
}

}  // namespace platform
