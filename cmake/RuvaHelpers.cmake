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
