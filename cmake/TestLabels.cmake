# ctest labels, so that a developer runs a part of the tests: `ctest -L fit`,
# or every test but the slow ones, `ctest -LE slow` (scripts/test-quick.sh).
#
# gtest_discover_tests lists a program's tests only when ctest runs, so their
# labels are set then too, by a script that chirpomat_write_test_labels adds to
# the directory's TEST_INCLUDE_FILES after the lists gtest_discover_tests
# added there; ctest reads them in that order. Each rule is a label and a
# regular expression on the names ctest gives the tests.

# The expression that matches every test of the suites in `suites`: `Suite.Name`
# for TEST and TEST_F, `Instance/Suite.Name/Param` for TEST_P, each behind the
# TEST_PREFIX a program gives its tests (the window's "gui.").
function(chirpomat_suites_expression out)
    list(JOIN ARGN "|" alternatives)
    set(${out} "^([A-Za-z0-9_]+\\.)?([A-Za-z0-9_]+/)?(${alternatives})\\." PARENT_SCOPE)
endfunction()

# Labels with `label` the tests whose names match one of the expressions after it.
function(chirpomat_label_tests label)
    foreach(expression ${ARGN})
        set_property(DIRECTORY APPEND PROPERTY CHIRPOMAT_LABEL_RULES "${label}" "${expression}")
    endforeach()
endfunction()

# Labels with `label` the tests of the suites named after it.
function(chirpomat_label_suites label)
    chirpomat_suites_expression(expression ${ARGN})
    chirpomat_label_tests(${label} "${expression}")
endfunction()

# Labels with `label` every test the source files after it define, found by
# their TEST, TEST_F, TEST_P and INSTANTIATE_TEST_SUITE_P, so that a suite
# added to one of those files is labelled as well. The files are read again
# whenever one changes.
function(chirpomat_label_files label)
    set(suites)
    foreach(file ${ARGN})
        get_filename_component(file ${file} ABSOLUTE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        file(READ ${file} text)
        string(REGEX MATCHALL "(TEST|TEST_F|TEST_P)\\([ \t\r\n]*[A-Za-z0-9_]+" found "${text}")
        foreach(macro ${found})
            string(REGEX REPLACE ".*[( \t\r\n]" "" suite "${macro}")
            list(APPEND suites ${suite})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
        message(FATAL_ERROR "chirpomat_label_files(${label}): no tests in ${ARGN}")
    endif()
    chirpomat_label_suites(${label} ${suites})
endfunction()

# Writes the script that sets the rules' labels on the tests gtest_discover_tests
# found in `programs`, and has ctest read it after their lists. Call it after
# gtest_discover_tests for each of them and after the rules of this directory.
function(chirpomat_write_test_labels)
    get_property(rules DIRECTORY PROPERTY CHIRPOMAT_LABEL_RULES)
    set(script "# Written by cmake/TestLabels.cmake: the labels of the tests\n")
    string(APPEND script "# gtest_discover_tests listed in the variables <program>_TESTS.\n")
    string(APPEND script "foreach(test IN LISTS")
    foreach(program ${ARGN})
        string(APPEND script " ${program}_TESTS")
    endforeach()
    string(APPEND script ")\n    set(labels)\n")
    while(rules)
        list(POP_FRONT rules label expression)
        string(APPEND script "    if(test MATCHES [==[${expression}]==])\n")
        string(APPEND script "        list(APPEND labels ${label})\n    endif()\n")
    endwhile()
    string(APPEND script "    if(labels)\n")
    string(APPEND script "        list(REMOVE_DUPLICATES labels)\n")
    string(APPEND script "        set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${labels}\")\n")
    string(APPEND script "    endif()\nendforeach()\n")
    set(path ${CMAKE_CURRENT_BINARY_DIR}/chirpomat_test_labels.cmake)
    file(CONFIGURE OUTPUT ${path} CONTENT "${script}" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${path})
endfunction()
