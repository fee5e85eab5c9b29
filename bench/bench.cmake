# bench_convert_pages binds librastello.so at run time like the program and
# makes its sample document with the tests' PDF maker.
if(TARGET bench_convert_pages)
  target_sources(bench_convert_pages PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/pdf_maker.cpp)
  target_link_libraries(bench_convert_pages PRIVATE brk_platform ${CMAKE_DL_LIBS})
  add_dependencies(bench_convert_pages rastello)
endif()
