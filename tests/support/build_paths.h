// Where the build put the program, its download module and the sample
// dictionary, and where the sources are. Every test sees this header (CMake
// includes it first); the paths themselves are compiled into build_paths.cpp
// alone, so that no other object of the tests depends on where the checkout
// is and a compiler cache serves them to every clone. (At global scope: a
// namespace declared here would be one more candidate for every test's
// unqualified names.)
#pragma once

extern const char* const kQuillixTestBinary;
extern const char* const kQuillixTestSourceDir;
extern const char* const kQuillixTestDownloadModule;
extern const char* const kQuillixTestSampleDir;

#define QUILLIX_BIN (::kQuillixTestBinary)
#define QUILLIX_SOURCE_DIR (::kQuillixTestSourceDir)
#define QUILLIX_DOWNLOAD_MODULE (::kQuillixTestDownloadModule)
#define QUILLIX_SAMPLE_DIR (::kQuillixTestSampleDir)
