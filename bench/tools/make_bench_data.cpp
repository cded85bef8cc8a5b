// Writes orders.csv and orders.json into the folder named on the command line
// (created if missing), from an optional seed (default 1).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_data.h"

// Builds both order documents in memory from one seed, then writes them in turn and prints each
// path and size. The exit status is 2 for a wrong argument count and 1 at the first file that
// fails, which leaves later ones unwritten.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <folder> [seed]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::filesystem::create_directories(folder);
  const std::pair<const char*, std::string> files[] = {
      {"orders.csv", sorvo_bench::makeOrdersCSV(seed)},
      {"orders.json", sorvo_bench::makeOrdersJSON(seed)},
  };
  for (const auto& [name, bytes] : files) {
    // Binary mode keeps the CR LF line ends as generated on platforms that translate text files.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", (folder / name).c_str(), bytes.size());
  }
  return 0;
}
