#pragma once
// The measurement both benchmark programs run in their page, so ours and the
// bare reference are timed by the same code. `small()` must make one small
// command round trip, `raw(bytes)` move one raw body into the native side.

#include <string>

namespace ipc_bench {

inline constexpr int kRawBytes = 50 * 1024 * 1024;

// Body of an async function; returns {small_us, raw_ms} (medians).
inline std::string measurement_script(const std::string& small_call, const std::string& raw_call) {
  return "const small = () => " + small_call + ";\n" + "const raw = (bytes) => " + raw_call +
         ";\n" + R"(
    const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
    // The first seconds after a load are slower in both programs (the web
    // process is still settling), so warm up by time, not by count.
    for (const until = performance.now() + 3000; performance.now() < until;) await small();
    // The clock is coarse, so small calls are timed in batches.
    const batch = 100, perCall = [];
    for (let b = 0; b < 15; b++) {
      const start = performance.now();
      for (let i = 0; i < batch; i++) await small();
      perCall.push((performance.now() - start) * 1000 / batch);
    }
    const bytes = new Uint8Array()" +
         std::to_string(kRawBytes) + R"();
    for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;
    await raw(bytes);
    const rawTimes = [];
    for (let r = 0; r < 7; r++) {
      const start = performance.now();
      const answer = await raw(bytes);
      rawTimes.push(performance.now() - start);
      if (answer.size !== bytes.length) throw new Error('short body: ' + JSON.stringify(answer));
    }
    return {small_us: median(perCall), raw_ms: median(rawTimes)};
  )";
}

}  // namespace ipc_bench
