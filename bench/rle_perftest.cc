// Throughput of the run-length codec beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/rle.h"
#include "formats/series.h"
#include "generator/series_model.h"

namespace {

// A grid of one road tile with six tiles scattered over each row: 8.5 encoded pieces a row, about
// as many as the generator's map rows (9.1) have, twice what its direction rows have (4.0).
std::vector<std::string> sample_rows() {
  std::mt19937 engine(12345);
  std::vector<std::string> rows;
  for (int r = 0; r < krsx::series::kGridRows; ++r) {
    std::string row(krsx::series::kCells, static_cast<char>(20));
    for (int i = 0; i < 6; ++i) row[engine() % 25] = static_cast<char>(40 + engine() % 60);
    rows.push_back(row + "\r\n");
  }
  return rows;
}

// The grids of a synthetic series as the generator makes them (the series whole_runs.sh
// converts first): each course's map grid, then its direction grid, 8160 rows in all.
std::vector<std::string> course_rows() {
  const krsx::generator::Series series = krsx::generator::make_series(100);
  std::vector<std::string> rows;
  for (const auto& course : series.courses) {
    rows.insert(rows.end(), course.map.rows.begin(), course.map.rows.end());
    rows.insert(rows.end(), course.direction.rows.begin(), course.direction.rows.end());
  }
  return rows;
}

std::string encoded_grid(const std::vector<std::string>& rows) {
  std::string grid;
  for (const auto& row : rows) grid += krsx::rle::encode_row(row);
  return grid;
}

void BM_EncodeGrid(benchmark::State& state) {
  const auto rows = sample_rows();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string grid;
    for (const auto& row : rows) grid += krsx::rle::encode_row(row);
    benchmark::DoNotOptimize(grid.data());
    bytes += rows.size() * krsx::series::kRowBytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EncodeGrid);

// The same rows encoded one after another into one grid buffer, as a writer of whole grids would.
void encode_in_place(benchmark::State& state, const std::vector<std::string>& rows) {
  std::string grid(rows.size() * krsx::rle::kMaxEncodedRowBytes + krsx::rle::kEncodeRoomBytes,
                   '\0');
  std::size_t bytes = 0;
  for (auto _ : state) {
    char* to = grid.data();
    for (const auto& row : rows) to += krsx::rle::encode_row_to(row, to);
    benchmark::DoNotOptimize(grid.data());
    benchmark::ClobberMemory();
    bytes += rows.size() * krsx::series::kRowBytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
void BM_EncodeGridInPlace(benchmark::State& state) { encode_in_place(state, sample_rows()); }
BENCHMARK(BM_EncodeGridInPlace);
void BM_EncodeCourseInPlace(benchmark::State& state) { encode_in_place(state, course_rows()); }
BENCHMARK(BM_EncodeCourseInPlace);

// Left out with -DRLE_PERFTEST_ONE_ENCODER, to build this file against a tree whose encoder has
// one way only.
#if !defined(RLE_PERFTEST_ONE_ENCODER)
// The same with the pieces written one at a time (SSE2 or words), as where the processor has no
// byte shuffles: both ways in one run.
void encode_words_in_place(benchmark::State& state, const std::vector<std::string>& rows) {
  std::string grid(rows.size() * krsx::rle::kMaxEncodedRowBytes + krsx::rle::kEncodeRoomBytes,
                   '\0');
  std::size_t bytes = 0;
  for (auto _ : state) {
    char* to = grid.data();
    for (const auto& row : rows)
      to += krsx::rle::encode_row_with(krsx::rle::EncodeInstructions::words, row, to);
    benchmark::DoNotOptimize(grid.data());
    benchmark::ClobberMemory();
    bytes += rows.size() * krsx::series::kRowBytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
void BM_EncodeGridInPlaceWords(benchmark::State& state) {
  encode_words_in_place(state, sample_rows());
}
BENCHMARK(BM_EncodeGridInPlaceWords);
void BM_EncodeCourseInPlaceWords(benchmark::State& state) {
  encode_words_in_place(state, course_rows());
}
BENCHMARK(BM_EncodeCourseInPlaceWords);
#endif

void BM_DecodeGrid(benchmark::State& state) {
  const std::string grid = encoded_grid(sample_rows());
  std::size_t bytes = 0;
  for (auto _ : state) {
    krsx::rle::GridDecoder decoder;
    std::size_t rows = 0;
    for (unsigned char byte : grid) {
      if (decoder.feed(byte) == krsx::rle::GridDecoder::Status::row_complete) {
        benchmark::DoNotOptimize(decoder.take_row());
        ++rows;
      }
    }
    bytes += rows * krsx::series::kRowBytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DecodeGrid);

// The same grid handed over in 64-byte windows, each fed as spans; rows are read in place.
void BM_DecodeGridWindows(benchmark::State& state) {
  const std::string grid = encoded_grid(sample_rows());
  std::size_t bytes = 0;
  for (auto _ : state) {
    krsx::rle::GridDecoder decoder;
    std::size_t rows = 0;
    for (std::size_t start = 0; start < grid.size(); start += 64) {
      std::string_view window = std::string_view(grid).substr(start, 64);
      while (!window.empty()) {
        krsx::rle::GridDecoder::SpanResult result = decoder.feed(window);
        window.remove_prefix(result.used);
        if (result.status != krsx::rle::GridDecoder::Status::row_complete) break;
        benchmark::DoNotOptimize(decoder.row().data());
        decoder.next_row();
        ++rows;
      }
    }
    bytes += rows * krsx::series::kRowBytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DecodeGridWindows);

// The whole grid handed over as one span, as the library maker hands over its read stretches.
void decode_span(benchmark::State& state, const std::vector<std::string>& decoded) {
  const std::string grid = encoded_grid(decoded);
  std::size_t bytes = 0;
  for (auto _ : state) {
    krsx::rle::GridDecoder decoder;
    std::size_t rows = 0;
    std::string_view rest = grid;
    while (!rest.empty()) {
      krsx::rle::GridDecoder::SpanResult result = decoder.feed(rest);
      rest.remove_prefix(result.used);
      if (result.status != krsx::rle::GridDecoder::Status::row_complete) break;
      benchmark::DoNotOptimize(decoder.row().data());
      ++rows;
    }
    bytes += rows * krsx::series::kRowBytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
void BM_DecodeGridSpan(benchmark::State& state) { decode_span(state, sample_rows()); }
BENCHMARK(BM_DecodeGridSpan);
void BM_DecodeCourseSpan(benchmark::State& state) { decode_span(state, course_rows()); }
BENCHMARK(BM_DecodeCourseSpan);

// The same decoded bytes copied row by row: the floor any codec is measured against.
void copy_rows(benchmark::State& state, const std::vector<std::string>& rows) {
  std::string out(rows.size() * krsx::series::kRowBytes, '\0');
  std::size_t bytes = 0;
  for (auto _ : state) {
    char* to = out.data();
    for (const auto& row : rows) {
      std::memcpy(to, row.data(), row.size());
      to += row.size();
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    bytes += out.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
void BM_CopyGrid(benchmark::State& state) { copy_rows(state, sample_rows()); }
BENCHMARK(BM_CopyGrid);
void BM_CopyCourse(benchmark::State& state) { copy_rows(state, course_rows()); }
BENCHMARK(BM_CopyCourse);

}  // namespace

BENCHMARK_MAIN();
