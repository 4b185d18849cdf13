# The chart command renders PNG files through the Qt Gui canvas when it is built.
if(TARGET ql_ui_canvas)
  target_link_libraries(qingluan-engine PRIVATE ql_ui_canvas)
  target_compile_definitions(qingluan-engine PRIVATE QL_HAVE_CANVAS=1)
endif()
