#pragma once
// Opens writer-made AVI bytes with the built-in reader through the memory
// input layer, the way the player opens a local file.
#include <gtest/gtest.h>

#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "media/testing/memory_input.h"
#include "tests/support/avi_writer.h"

class AviReaderTest : public ::testing::Test {
 protected:
  AviReaderTest() { media::initializeAviReader(&ops); }
  ~AviReaderTest() override { ops.Close(); }

  // Opens the bytes; the result of Open (1 or 0), with `info` set when written.
  int32_t open(avi_writer::Bytes bytes, int32_t useCache = 0, int32_t cacheSize = 65536) {
    ops.Close();
    input.setBytes(std::move(bytes));
    input.resetStats();
    info = nullptr;
    return ops.Open(u"/test/movie.avi", useCache, cacheSize, &info);
  }
  int32_t open(const avi_writer::File& file) { return open(avi_writer::write(file).bytes); }

  static const media::avi::Reader& reader() { return media::avi::reader; }

  media::testing::MemoryInput input;
  ReaderOps ops{};
  MediaInfo* info = nullptr;
};
