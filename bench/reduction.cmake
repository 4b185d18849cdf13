if(TARGET ql_reduction)
  ql_add_bench(reduction_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/reduction_bench.cpp LIBS ql_reduction)
endif()
