if(TARGET ql_store)
  ql_add_fuzzer(fuzz_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_fuzz.cpp LIBS ql_store)
endif()
