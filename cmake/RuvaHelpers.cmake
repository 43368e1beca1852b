# Shared build helpers.
#
# Every layer is a static library made of the sources found in its folder, so a
# new file needs no edit of the build. A layer without sources yet is an
# interface library, which keeps the link lines of the layers above unchanged.

# ruva_layer(<target> <folder> [EXCLUDE <regex>] [ONLY <regex>] [LINK <targets...>])
function(ruva_layer target folder)
  cmake_parse_arguments(L "" "EXCLUDE;ONLY" "LINK" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
  if(L_ONLY)
    list(FILTER srcs INCLUDE REGEX "${L_ONLY}")
  endif()
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  list(FILTER srcs EXCLUDE REGEX "/fuzz/")
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${L_LINK})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${L_LINK})
  endif()
endfunction()

# ruva_platform_sources(<target> <folder>)
# Adds the files of a platform seam that belong to the system being built for: *_posix.cpp
# on Linux and macOS, *_linux.cpp, *_mac.cpp or *_win.cpp on that system alone, *_other.cpp
# on any other system.
function(ruva_platform_sources target folder)
  if(WIN32)
    set(names win)
  elseif(APPLE)
    set(names posix mac)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(names posix linux)
  else()
    set(names posix other)
  endif()
  foreach(name ${names})
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*_${name}.cpp)
    target_sources(${target} PRIVATE ${found})
  endforeach()
  if(WIN32)
    target_link_libraries(${target} PUBLIC ws2_32 iphlpapi advapi32)
    target_compile_definitions(${target} PUBLIC _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
  endif()
endfunction()

# ruva_gtest(<name> <sources...> LINK <targets...>)
# One GoogleTest binary registered with CTest; widget tests run offscreen.
function(ruva_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LINK;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ruva_test_support ${T_LINK})
  target_compile_definitions(${name} PRIVATE
    RUVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RUVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
endfunction()

# ruva_fuzzer(<name> SOURCES <files...> [RUNS <n>])
# A libFuzzer target built with clang when it is installed, outside the main
# compiler's toolchain (the fuzzed code is plain C++ with no Qt), plus a short
# bounded smoke run registered with CTest.
function(ruva_fuzzer name)
  cmake_parse_arguments(F "" "RUNS" "SOURCES" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  find_program(RUVA_CLANGXX NAMES clang++ clang++-14)
  if(NOT RUVA_CLANGXX)
    message(STATUS "clang++ not found: fuzzer ${name} is not built")
    return()
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${RUVA_CLANGXX} -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${PROJECT_SOURCE_DIR}/src ${F_SOURCES} -o ${out} -lpthread
    DEPENDS ${F_SOURCES}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Building fuzzer ${name} with clang"
    VERBATIM)
  add_custom_target(${name}_build ALL DEPENDS ${out})
  add_test(NAME ${name}_smoke
    COMMAND ${out} -runs=${F_RUNS} -max_total_time=60 -rss_limit_mb=1024 -timeout=10)
  set_tests_properties(${name}_smoke PROPERTIES TIMEOUT 180)
endfunction()
