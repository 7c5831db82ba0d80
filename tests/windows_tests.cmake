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

# --- The Windows loader against DLLs of its own, each a ZQ700Comm.dll in a folder of its own.
set(ZQ_WIN_FIXTURES ${CMAKE_BINARY_DIR}/fixtures)
add_library(fixture_dependency SHARED fixtures/fixture_dependency.c)
set_target_properties(fixture_dependency PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${ZQ_WIN_FIXTURES}/dependency-not-on-any-path)
function(zq_win_fixture name)
  cmake_parse_arguments(F "NO_VERSION" "" "DEFINES" ${ARGN})
  add_library(fixture_${name} SHARED fixtures/fixture_library.c)
  if(NOT F_NO_VERSION)
    target_sources(fixture_${name} PRIVATE fixtures/fixture_version.rc)
  endif()
  target_include_directories(fixture_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(fixture_${name} PRIVATE ${F_DEFINES})
  set_target_properties(fixture_${name} PROPERTIES PREFIX "" OUTPUT_NAME ZQ700Comm
    RUNTIME_OUTPUT_DIRECTORY ${ZQ_WIN_FIXTURES}/${name}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fixture-import-libraries/${name})
  set(ZQ_WIN_FIXTURE_TARGETS ${ZQ_WIN_FIXTURE_TARGETS} fixture_${name} PARENT_SCOPE)
endfunction()
zq_win_fixture(v1_0 DEFINES FIXTURE_MAJOR=1 FIXTURE_MINOR=0)
zq_win_fixture(v7_0 DEFINES FIXTURE_MAJOR=7 FIXTURE_MINOR=0)
zq_win_fixture(v0_9 DEFINES FIXTURE_MAJOR=0 FIXTURE_MINOR=9)
zq_win_fixture(no_version NO_VERSION)
zq_win_fixture(missing_export DEFINES FIXTURE_MAJOR=1 FIXTURE_MINOR=0 FIXTURE_OMIT_LAST)
zq_win_fixture(needs_missing_library DEFINES FIXTURE_MAJOR=1 FIXTURE_MINOR=0 FIXTURE_NEEDS_DEP)
target_link_libraries(fixture_needs_missing_library PRIVATE fixture_dependency)
set(ZQ_WIN_OTHER_MACHINE ${ZQ_WIN_FIXTURES}/other_machine/ZQ700Comm.dll)
add_custom_command(OUTPUT ${ZQ_WIN_OTHER_MACHINE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZQ_WIN_FIXTURES}/other_machine
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:fixture_v1_0> ${ZQ_WIN_OTHER_MACHINE}
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/mark_other_pe_machine.sh ${ZQ_WIN_OTHER_MACHINE}
  DEPENDS fixture_v1_0 fixtures/mark_other_pe_machine.sh)
add_custom_target(fixture_other_machine ALL DEPENDS ${ZQ_WIN_OTHER_MACHINE})
file(MAKE_DIRECTORY ${ZQ_WIN_FIXTURES}/empty)

add_executable(windows_loader_tests unit/windows_loader_test.cpp)
target_include_directories(windows_loader_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(windows_loader_tests PRIVATE ZQ_FIXTURE_DIR="${ZQ_WIN_FIXTURES}")
target_link_libraries(windows_loader_tests PRIVATE zq_core GTest::gtest_main)
set_target_properties(windows_loader_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZQ_BIN_DIR})
add_dependencies(windows_loader_tests ${ZQ_WIN_FIXTURE_TARGETS} fixture_other_machine)
zq_warnings(windows_loader_tests)
add_test(NAME windows_loader_tests COMMAND windows_loader_tests)

# The real program under Wine, against the simulated units' DLL beside it.
add_executable(windows_smoke e2e/windows_smoke.cpp ${ZQ_APP_OBJECT})
target_compile_definitions(windows_smoke PRIVATE ZQ_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
target_include_directories(windows_smoke PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(windows_smoke PRIVATE zq_system zq_platform_win32 gdiplus)
set_target_properties(windows_smoke PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZQ_BIN_DIR})
add_dependencies(windows_smoke ZQ700Comm)
zq_warnings(windows_smoke)
add_test(NAME windows_smoke COMMAND windows_smoke)

# The real program as a process of its own, its event port on: Exit ends it with an idle and
# a flooding client connected, and its port file goes with it. scripts/test-windows.sh also
# runs the check on the installed program.
add_executable(windows_program_check e2e/windows_program_check.cpp)
target_include_directories(windows_program_check PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}
  ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(windows_program_check PRIVATE zq_platform ws2_32 gdiplus)
set_target_properties(windows_program_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZQ_BIN_DIR})
add_dependencies(windows_program_check zq-control-panel ZQ700Comm)
zq_warnings(windows_program_check)
add_test(NAME windows_exit_with_event_clients
  COMMAND windows_program_check ${ZQ_BIN_DIR}/zq-control-panel.exe exit-with-clients)

# The program at 144 DPI (a Wine prefix of its own with LogPixels 144) against 96 DPI (one
# more, with the same dialog font): the panel declares per-monitor DPI awareness, and its
# dialog-unit layout scales by 1.5; the screenshot at 144 DPI is saved.
add_test(NAME windows_dpi_scaling
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_dpi_check.sh
    ${ZQ_BIN_DIR}/windows_program_check.exe ${ZQ_BIN_DIR}/zq-control-panel.exe
    ${CMAKE_BINARY_DIR}/wine-prefix-dpi ${CMAKE_BINARY_DIR}/screenshots)

# zqctl.exe, a console program, as scripts use it under Wine: the same end-to-end check as on
# Linux (the units' kept state, a recipe, exit statuses, card files byte for byte on standard
# output in binary mode).
add_test(NAME windows_zqctl_check COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/zqctl_check.sh
  ${CMAKE_BINARY_DIR}/zqctl-check ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${ZQ_BIN_DIR}/zqctl.exe)
set_tests_properties(windows_zqctl_check PROPERTIES TIMEOUT 300 ENVIRONMENT ZQ_WINE_DISPLAY=none)

# The plant's view from Windows: zqctl.exe monitor and the panel's own publication against a
# real mosquitto broker on loopback.
add_test(NAME windows_plant_check COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_plant_check.sh
  ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${ZQ_BIN_DIR} ${CMAKE_BINARY_DIR}/windows-plant-check)
set_tests_properties(windows_plant_check PROPERTIES TIMEOUT 300)
