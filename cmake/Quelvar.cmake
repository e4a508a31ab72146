# Common settings for every target of the project.
function(quelvar_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER
    QUELVAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# quelvar_library(<name> SOURCES ... [DEPENDS ...])
# One library per source folder; includes are rooted at src/.
function(quelvar_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  quelvar_target_defaults(${name})
  target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDate> <vector> <memory> <functional>)
endfunction()

# quelvar_test(<name> SOURCES ... [DEPENDS ...] [DATABASE] [WIDGETS])
# A GoogleTest executable run as one CTest test. DATABASE puts it under the
# throwaway database server fixture; WIDGETS runs it on Qt's offscreen platform.
function(quelvar_test name)
  cmake_parse_arguments(ARG "DATABASE;WIDGETS" "TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} test_support GTest::gtest GTest::gmock)
  quelvar_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen" "QUELVAR_TEST_DB_ENV=${QUELVAR_TEST_DB_DIR}/server.env"
          "QUELVAR_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp" "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-tmp/config" "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-tmp/data/${name}" "QUELVAR_SETTINGS=${CMAKE_BINARY_DIR}/test-tmp/config/quelvar/${name}.ini" "QT_LOGGING_RULES=qt.qpa.*=false")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
  if(ARG_DATABASE)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED database)
  endif()
endfunction()
