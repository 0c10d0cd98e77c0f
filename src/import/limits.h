// Bounds on what an input may claim: a size beyond them is a broken or
// hostile file, reported as an error naming the file and the entry instead
// of being allocated or written.
#pragma once

#include <cstdint>

namespace quillix::import {

// A headword, in bytes (StarDict itself allows fewer than 256).
inline constexpr std::uint64_t kMaxHeadwordBytes = 4096;
// One definition, and a source's texts of one headword together.
inline constexpr std::uint64_t kMaxDefinitionBytes = 16u << 20;
// A StarDict .ifo file.
inline constexpr std::uint64_t kMaxIfoBytes = 1u << 20;
// A line of a dictd index or a TSV file: a headword and a definition.
inline constexpr std::uint64_t kMaxLineBytes = kMaxHeadwordBytes + 2 * kMaxDefinitionBytes;
// The data of one dictionary once unpacked from gzip or dictzip.
inline constexpr std::uint64_t kMaxDataBytes = std::uint64_t{8} << 30;
// Unpacked data up to this size is kept in memory, larger data on disk.
inline constexpr std::uint64_t kMaxDataInMemory = std::uint64_t{8} << 20;

}  // namespace quillix::import
