// Helpers of the annotation and named-destination tests: a scratch
// directory and small PDF files written there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

class AnnotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_scratch.ok());
    dir = m_scratch.path();
  }

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  // Object i + 1 has the body objects[i]; object 1 is the catalog.
  std::string WriteDocument(const std::string& name, const std::vector<std::string>& objects) {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << test_support::BuildPdf(objects);
    return path;
  }

  static std::string ReadAll(const std::string& path) { return test_support::ReadFile(path); }

  // Standard output of a command, with its exit code in `code`.
  static std::string Run(const std::string& command, int* code) {
    std::string output;
    *code = test_support::RunCommand(command, output);
    return output;
  }

  test_support::ScratchDir m_scratch{"annots"};
  std::filesystem::path dir;
};
