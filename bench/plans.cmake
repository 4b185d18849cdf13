if(TARGET ql_plans)
  ql_add_bench(plans_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/plans_bench.cpp LIBS ql_plans)
endif()
