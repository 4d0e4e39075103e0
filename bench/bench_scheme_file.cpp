// Reading a 16 MiB scheme file made to be expensive, as 导入… and qw-schemes import read it (goal: at most
// 1 s and 64 MiB for each shape).
//
//   BM_ReadHostile/nested     16 MiB of "[": as deep as a file can be
//   BM_ReadHostile/keys       one scheme with a million keys of its own
//   BM_ReadHostile/values     one list of eight million zeros
//   BM_ReadHostile/schemes    as many schemes as fit, each one a person could have written, with an
//   expression BM_ReadHostile/text       one scheme whose 采集前 is the whole file
// Smaller files of the same shape (the second argument, in KiB) show how the cost grows. peak_MiB is how far
// the peak resident memory grew over the resident memory with the file already read in.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "schemes/scheme_file.h"

namespace qw {
namespace {

enum Shape { kNested, kKeys, kValues, kSchemes, kText };

const char* const kShapeNames[] = {"nested", "keys", "values", "schemes", "text"};

constexpr char kHead[] = R"j({"format": "quillwatch-schemes", "version": 1, "schemes": [)j";

std::string Scheme(const std::string& name, const std::string& before) {
  return R"j({"name": ")j" + name +
         R"j(", "category": "论坛", "encoding": "GBK", "url": "http://bbs.example/)j" + name +
         R"j(", "agent": "", "before": ")j" + before +
         R"j(", "after": "</ul>", "expression": "<a href=\"(.*?)\">(.*?)</a>", "mode": "时间倒序",)j"
         R"j( "titleIndex": 2, "idIndex": 1, "spareIndex": null, "template": "[1]"})j";
}

// A file of the shape, close to size bytes.
std::string Hostile(Shape shape, std::size_t size) {
  std::string file;
  file.reserve(size + 1024);
  switch (shape) {
    case kNested:
      file.assign(size, '[');
      break;
    case kKeys:
      file = std::string(kHead) + "{";
      for (int i = 0; file.size() < size; ++i) file.append("\"k").append(std::to_string(i)).append("\":0,");
      file += R"j("name": "x"}]})j";
      break;
    case kValues:
      file = std::string(kHead);
      while (file.size() < size) file += "0,";
      file += "0]}";
      break;
    case kSchemes:
      file = std::string(kHead);
      for (int i = 0; file.size() < size; ++i) {
        if (i > 0) file += ',';
        file += Scheme(std::string("s").append(std::to_string(i)), "<ul>");
      }
      file += "]}";
      break;
    case kText:
      file = std::string(kHead) + Scheme("t", std::string(size - 600, 'a')) + "]}";
      break;
  }
  return file;
}

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::atol(line.c_str() + std::string_view(field).size());
  }
  return 0;
}

void BM_ReadHostile(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const std::string file = Hostile(shape, static_cast<std::size_t>(state.range(1)) << 10);
  state.SetLabel(kShapeNames[shape]);
  std::size_t schemes = 0;
  for (auto _ : state) {
    malloc_trim(0);
    // Writing 5 to clear_refs sets the peak back to the resident memory of now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const SchemeFileContents read = ReadSchemeFile(file);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["peak_MiB"] = static_cast<double>(StatusKiB("VmHWM:") - before) / 1024;
    schemes = read.schemes.size();
  }
  state.counters["schemes"] = static_cast<double>(schemes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ReadHostile)
    ->ArgsProduct({{kNested, kKeys, kValues, kSchemes, kText}, {1024, 4096, 16383}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qw

BENCHMARK_MAIN();
