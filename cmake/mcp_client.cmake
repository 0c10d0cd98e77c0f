# Lays out a folder of node tests (the MCP client, the page) in DEST: copies the test scripts and the
# pinned package files from SRC, and runs `npm ci` when the lock file is new
# or has changed since the last install.
file(MAKE_DIRECTORY ${DEST})
file(GLOB files ${SRC}/*.mjs ${SRC}/*.yml ${SRC}/package.json ${SRC}/package-lock.json)
file(COPY ${files} DESTINATION ${DEST})
file(SHA256 ${SRC}/package-lock.json lock_hash)
set(stamp ${DEST}/node_modules/.quillix-lock-sha256)
if(EXISTS ${stamp})
  file(READ ${stamp} installed_hash)
endif()
if(NOT installed_hash STREQUAL lock_hash)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${DEST} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${rc})")
  endif()
  file(WRITE ${stamp} ${lock_hash})
endif()
