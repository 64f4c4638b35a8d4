# For the test scripts that build projects (cmake -P): run(COMMAND...) runs a command and
# ends the script with the command, its exit code and its output when it fails.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output
        TIMEOUT 600)
    if(NOT result EQUAL 0)
        string(JOIN " " command ${ARGN})
        message(FATAL_ERROR "${command}\nfailed (${result}):\n${output}")
    endif()
endfunction()
