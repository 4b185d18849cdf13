# server-load: a bounded load test of qingluan-server on loopback (not a Google Benchmark).
if(TARGET ql_net)
  find_package(CURL REQUIRED)
  add_executable(server-load ${CMAKE_CURRENT_LIST_DIR}/server_load.cpp)
  target_link_libraries(server-load PRIVATE ql_options ql_net CURL::libcurl Threads::Threads)
endif()
