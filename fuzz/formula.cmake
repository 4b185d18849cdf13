# The expression evaluator and the formula-to-digits rule fed arbitrary bytes.
if(TARGET ql_formula)
  ql_add_fuzzer(fuzz_formula SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/formula_fuzz.cpp LIBS ql_formula)
endif()
