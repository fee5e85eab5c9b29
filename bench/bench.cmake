# The front-end benchmark links our front end, and GhostPDL's own standalone
# XPS program is linked beside it from the same library, as the reference.
if(TARGET bench_frontend)
  target_sources(bench_frontend PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/xps_maker.cpp)
  target_link_libraries(bench_frontend PRIVATE brk_frontend)
  target_compile_definitions(bench_frontend PRIVATE GHOSTPDL_SOURCE_DIR="${GHOSTPDL_SOURCE_DIR}")

  set(GHOSTPDL_REALMAIN ${GHOSTPDL_SOURCE_DIR}/obj/realmain.o)
  set_source_files_properties(${GHOSTPDL_REALMAIN} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  add_executable(bench_gxps ${GHOSTPDL_REALMAIN})
  set_target_properties(bench_gxps PROPERTIES LINKER_LANGUAGE CXX OUTPUT_NAME gxps)
  target_link_libraries(bench_gxps PRIVATE brk_frontend)
  add_dependencies(bench_frontend bench_gxps)
endif()

# bench_convert_pages binds librastello.so at run time like the program.
if(TARGET bench_convert_pages)
  target_link_libraries(bench_convert_pages PRIVATE brk_platform ${CMAKE_DL_LIBS})
  add_dependencies(bench_convert_pages rastello)
endif()

# The PNG table of bench_export sets libdeflate beside our encoder.
if(TARGET bench_export)
  target_link_libraries(bench_export PRIVATE deflate)
endif()

# bench_xps_to_png runs the front end and binds librastello.so like the engine.
if(TARGET bench_xps_to_png)
  target_sources(bench_xps_to_png PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/xps_maker.cpp)
  target_link_libraries(bench_xps_to_png PRIVATE brk_frontend brk_platform ${CMAKE_DL_LIBS})
  add_dependencies(bench_xps_to_png rastello)
endif()

# The benchmarks' binding of librastello.so loads it at run time.
target_link_libraries(bench_support PUBLIC ${CMAKE_DL_LIBS})

# The monitor benchmark runs the engine, the front end and the library (bound
# at run time like the program), next to mutool and GhostPDL's gxps with gs.
if(TARGET bench_monitor_pass)
  target_sources(bench_monitor_pass PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/xps_maker.cpp)
  target_link_libraries(bench_monitor_pass PRIVATE engine_core brk_frontend)
  target_compile_definitions(bench_monitor_pass PRIVATE GHOSTPDL_SOURCE_DIR="${GHOSTPDL_SOURCE_DIR}")
  add_dependencies(bench_monitor_pass rastello bench_gxps)
endif()
