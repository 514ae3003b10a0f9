// Fuzzes the handling of request paths for the embedded files: the table
// path, the fallbacks, the content type and the page policy, on the table
// built from the test fixture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "manifest/embedded_asset_table.hpp"
#include "shell/asset_protocol.hpp"
#include "util/utf8.hpp"

namespace manifest {
const EmbeddedAssetTable& fixture_asset_table();
}

namespace {

const manifest::AppConfig& config() {
  static const manifest::AppConfig c = [] {
    manifest::AppConfig c;
    c.csp = {{"default-src", "'self'"},
             {"script-src", "'self'"},
             {"style-src", "'self' 'unsafe-inline'"}};
    c.cspUnmodifiedDirectives = std::vector<std::string>{"style-src"};
    return c;
  }();
  return c;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  std::string path = hostkit::asset_table_path(input);
  check(!path.empty() && path.front() == '/');
  check(util::utf8_repair(path) == path);
  check(path.find('\\') == std::string::npos);

  auto r = hostkit::serve_embedded_asset(manifest::fixture_asset_table(), config(), input);
  // The fixture holds "/index.html", so every request is answered.
  check(r.ok());
  check(r->table_path == path || r->table_path == path + ".html" ||
        r->table_path == path + "/index.html" || r->table_path == "/index.html");
  check(!r->content_type.empty());
  bool page = r->table_path.ends_with(".html");
  check(page == !r->headers.empty());

  std::vector<uint8_t> bytes(data, data + size);
  check(!hostkit::asset_content_type(path, bytes).empty());
  return 0;
}
