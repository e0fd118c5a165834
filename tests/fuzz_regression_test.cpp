// Replays the fuzz corpus (seeds and every input that once found a fault)
// through the fuzz targets' own checks, in the normal test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "testkit/arith_checks.hpp"
#include "testkit/engine_checks.hpp"

namespace pushrelabel {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus(const std::string& target) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(FUZZ_CORPUS_DIR) / target)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class Check>
void replay(const std::string& target, Check check) {
  const std::vector<fs::path> files = corpus(target);
  ASSERT_FALSE(files.empty()) << "no corpus for " << target;
  for (const fs::path& file : files) {
    const std::vector<std::uint8_t> data = read_file(file);
    EXPECT_EQ(check(std::span<const std::uint8_t>(data)), "") << file.filename();
  }
}

// Inputs that once found a fault, each kept in the corpus under this name.
struct Regression {
  const char* target;
  const char* file;
  const char* fault;
};
const std::vector<Regression> kRegressions = {
    {"fuzz_arith", "regress_reference_sum_of_two_2p126",
     "the qplus reference summed two products of 2^126 in 128 bits"},
};

TEST(FuzzRegression, FoundInputsStayInTheCorpus) {
  for (const Regression& r : kRegressions) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(FUZZ_CORPUS_DIR) / r.target / r.file))
        << r.file << ": " << r.fault;
  }
}

TEST(FuzzRegression, ArithCorpus) {
  replay("fuzz_arith", testkit::check_arith);
}

TEST(FuzzRegression, EngineCorpus) {
  replay("fuzz_engine", testkit::check_engine);
}

}  // namespace

}  // namespace pushrelabel
