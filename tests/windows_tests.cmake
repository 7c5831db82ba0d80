# The tests of the Windows build, run under Wine (the toolchain's emulator).
set(ZQ_TEST_DEFINES ZQ_BIN_DIR="${ZQ_BIN_DIR}" ZQ_FIXTURE_DIR="${CMAKE_BINARY_DIR}/fixtures"
    ZQ_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

add_executable(unit_tests ${ZQ_UNIT_TEST_SOURCES} $<TARGET_OBJECTS:zq_sim_exports>)
target_include_directories(unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
target_compile_definitions(unit_tests PRIVATE ${ZQ_TEST_DEFINES})
target_link_libraries(unit_tests PRIVATE zq_system zq_platform_test zq_sim_model ws2_32
  GTest::gmock_main)
set_target_properties(unit_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZQ_BIN_DIR})
zq_warnings(unit_tests)
add_test(NAME unit_tests COMMAND unit_tests)

add_executable(conformance_test_backend conformance/conformance_cases.cpp
  conformance/test_backend_driver.cpp)
target_include_directories(conformance_test_backend PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(conformance_test_backend PRIVATE zq_platform_test GTest::gtest_main)
set_target_properties(conformance_test_backend PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZQ_BIN_DIR})
zq_warnings(conformance_test_backend)
add_test(NAME conformance_test_backend COMMAND conformance_test_backend)

add_subdirectory(fuzz)

# The conformance suite on the Win32 backend, in real windows (Wine on a virtual display).
add_executable(conformance_win32 conformance/conformance_cases.cpp conformance/win32_driver.cpp)
target_include_directories(conformance_win32 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(conformance_win32 PRIVATE zq_platform_win32 GTest::gtest)
set_target_properties(conformance_win32 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZQ_BIN_DIR})
zq_warnings(conformance_win32)
add_test(NAME conformance_win32 COMMAND conformance_win32)
