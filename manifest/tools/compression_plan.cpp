#include "manifest/tools/compression_plan.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace manifest {
namespace {

// Measured on script bundles of 2 and 20 MB, in CPU time per megabyte on an
// idle machine and stored size: quality 11 about 1.9 s, quality 10 about
// 1 s and 5 % larger, quality 9 about 0.25 s and 30 % larger. A file's
// quality keeps it within about twenty CPU-seconds, at the smallest cost in
// size that allows.
constexpr int kBestQuality = 11;
constexpr int kLargeFileQuality = 10;
constexpr int kVeryLargeFileQuality = 9;
constexpr size_t kLargeFile = 8u << 20;
constexpr size_t kVeryLargeFile = 24u << 20;

// Bytes that are compressed already still shrink a little at this quality
// when their own format packs them loosely (a PNG written without effort),
// at a twentieth of the best quality's time.
constexpr int kCompressedTypeQuality = 5;

// The trial: a few slices across the file at a quality that costs next to
// nothing. Bytes that save less than a thirty-second there are stored at it.
constexpr int kTrialQuality = 2;
constexpr size_t kTrialSlices = 4;
constexpr size_t kTrialSlice = 64 * 1024;
constexpr size_t kTrialMinimumSaving = 32;  // 1/32 of the sample
// Below this the best quality costs little, and a trial on so few bytes
// says little.
constexpr size_t kTrialMinimumFile = 16 * 1024;

constexpr std::array<std::string_view, 26> kCompressedExtensions = {
    "png",   "jpg",  "jpeg", "gif", "webp", "avif", "heic", "ico", "woff",
    "woff2", "mp3",  "mp4",  "m4a", "aac",  "ogg",  "oga",  "ogv", "opus",
    "webm",  "flac", "zip",  "gz",  "br",   "xz",   "zst",  "7z"};

constexpr int kMinWindowBits = 10;
constexpr int kMaxWindowBits = 24;

std::string lower_extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The smallest window that reaches back over the whole file: a larger one
// finds nothing more and costs the reader a larger ring buffer.
int window_bits_for(size_t size) {
  int bits = kMinWindowBits;
  while (bits < kMaxWindowBits && (size_t{1} << bits) - 16 < size) ++bits;
  return bits;
}

std::string trial_sample(std::string_view plain) {
  if (plain.size() <= kTrialSlices * kTrialSlice) return std::string(plain);
  std::string sample;
  const size_t step = (plain.size() - kTrialSlice) / (kTrialSlices - 1);
  for (size_t i = 0; i < kTrialSlices; ++i) sample += plain.substr(i * step, kTrialSlice);
  return sample;
}

}  // namespace

BrotliSettings planned_settings(std::string_view path, size_t size) {
  const std::string ext = lower_extension(path);
  int quality = kBestQuality;
  if (std::find(kCompressedExtensions.begin(), kCompressedExtensions.end(), ext) !=
      kCompressedExtensions.end()) {
    quality = kCompressedTypeQuality;
  } else if (size > kVeryLargeFile) {
    quality = kVeryLargeFileQuality;
  } else if (size > kLargeFile) {
    quality = kLargeFileQuality;
  }
  return {quality, window_bits_for(size)};
}

std::string compress_as_planned(std::string_view plain, BrotliSettings planned) {
  if (planned.quality > kTrialQuality && plain.size() >= kTrialMinimumFile) {
    const std::string sample = trial_sample(plain);
    const BrotliSettings trial{kTrialQuality, planned.window_bits};
    std::string tried = brotli_compress(sample, trial);
    if (tried.empty()) return {};
    if (sample.size() - std::min(sample.size(), tried.size()) <
        sample.size() / kTrialMinimumSaving) {
      // The sample is the whole file when the file is small.
      return sample.size() == plain.size() ? tried : brotli_compress(plain, trial);
    }
  }
  return brotli_compress(plain, planned);
}

}  // namespace manifest
