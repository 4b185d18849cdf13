foreach(dependency IN ITEMS ql_formula ql_draw)
  if(TARGET ${dependency})
    target_link_libraries(ql_plans PUBLIC ${dependency})
  endif()
endforeach()
# store/ is configured after plans/, so ql_store is linked by name and resolved at generation time.
target_link_libraries(ql_plans PUBLIC ql_store)
