# The network client's readers of outside input: the query page's answer, the update's arrivals
# and the time services' replies.
if(TARGET ql_net)
  ql_add_fuzzer(fuzz_query_reply SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_reply_fuzz.cpp LIBS ql_net)
  ql_add_fuzzer(fuzz_update_arrivals SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_arrivals_fuzz.cpp LIBS ql_net)
  ql_add_fuzzer(fuzz_time_reply SOURCES ${CMAKE_CURRENT_LIST_DIR}/time_reply_fuzz.cpp LIBS ql_net)
endif()
