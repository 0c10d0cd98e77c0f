# The download tests open the module and run the program against a local
# release server.
if(TARGET quillix_download_tests)
  find_package(ZLIB REQUIRED)
  target_link_libraries(quillix_download_tests PRIVATE ZLIB::ZLIB)
  add_dependencies(quillix_download_tests quillix quillix_download_module)
endif()
