# The build of RUVA_QT_FREE: the messaging library and the settings notation with their
# GoogleTest suites. In a cross build GoogleTest is built from its sources
# (RUVA_GTEST_SOURCE_DIR), as no installed copy fits the target system.

include(cmake/RuvaHelpers.cmake)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(RUVA_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(RUVA_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${RUVA_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

add_subdirectory(src)

if(RUVA_BUILD_TESTS)
  # The test helpers that these suites use are headers alone.
  add_library(ruva_test_support INTERFACE)
  target_include_directories(ruva_test_support INTERFACE ${PROJECT_SOURCE_DIR}/tests)
  enable_testing()
  add_subdirectory(tests/tavik)
  add_subdirectory(tests/kel)
endif()
