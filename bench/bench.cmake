# bench_render builds its own PDFs with the tests' PDF maker and sets our
# renderer beside the bare engine, which it reaches through poppler directly.
if(TARGET bench_render)
  target_sources(bench_render PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/pdf_maker.cpp)
endif()

# bench_export makes its PDFs the same way.
if(TARGET bench_export)
  target_sources(bench_export PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/pdf_maker.cpp)
endif()

# bench_convert_pages binds librastello.so at run time like the program and
# makes its sample document with the tests' PDF maker.
if(TARGET bench_convert_pages)
  target_sources(bench_convert_pages PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/pdf_maker.cpp)
  target_link_libraries(bench_convert_pages PRIVATE brk_platform ${CMAKE_DL_LIBS})
  add_dependencies(bench_convert_pages rastello)
endif()
