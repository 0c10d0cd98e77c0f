/*
 * Defines the path constants; the header's extern declarations give these const pointers external
 * linkage.
 */
#include "support/build_paths.h"

const char* const kQuillixTestBinary = QUILLIX_BIN_PATH;
const char* const kQuillixTestSourceDir = QUILLIX_SOURCE_PATH;
const char* const kQuillixTestDownloadModule = QUILLIX_DOWNLOAD_MODULE_PATH;
const char* const kQuillixTestSampleDir = QUILLIX_SAMPLE_PATH;
