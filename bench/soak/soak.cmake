# The soak run's program, defined once: the benchmarks build it for the full run
# (bench/soak/run.sh) and the tests for the short form.
include_guard(GLOBAL)
set(_soak_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(ruva_soak
  ${_soak_dir}/main.cpp ${_soak_dir}/soakday.cpp ${_soak_dir}/soakday.h
  ${_soak_dir}/processprobe.cpp ${_soak_dir}/processprobe.h)
target_include_directories(ruva_soak PRIVATE ${_soak_dir})
target_link_libraries(ruva_soak PRIVATE ruva_launcher ruva_tools ruva_core)
target_compile_definitions(ruva_soak PRIVATE RUVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Not in bench/bin: bench/run.sh runs every binary there with benchmark options, and the
# full day runs from bench/soak/run.sh.
set_target_properties(ruva_soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench/soak)
