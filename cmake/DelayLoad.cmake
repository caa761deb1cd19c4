# shredix_delay_load(TARGET DLL...): the program TARGET loads each named system
# library (user32, ole32, ...) when it first calls one of its functions, not
# when it starts. A run that shows no window then loads no window library.
#
# MSVC's linker does this itself (/DELAYLOAD). GNU ld has no such option:
# dlltool makes delay-import libraries instead, from the names in the
# toolchain's own import libraries, named as those are and put in a folder
# that this program's link searches first. mingw-w64's libdelayimp supplies
# the loader they call.
function(shredix_delay_load target)
  if(MSVC)
    foreach(dll IN LISTS ARGN)
      target_link_options(${target} PRIVATE /DELAYLOAD:${dll}.dll)
    endforeach()
    target_link_libraries(${target} PRIVATE delayimp)
    return()
  endif()
  if(NOT MINGW OR NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/delayload)
  file(MAKE_DIRECTORY ${dir})
  foreach(dll IN LISTS ARGN)
    set(delay_lib ${dir}/lib${dll}.a)
    if(NOT EXISTS ${delay_lib})
      find_library(SHREDIX_IMPORT_LIB_${dll} NAMES lib${dll}.a ${dll} NO_CACHE)
      if(NOT SHREDIX_IMPORT_LIB_${dll})
        message(FATAL_ERROR "no import library for ${dll}")
      endif()
      execute_process(COMMAND ${CMAKE_NM} ${SHREDIX_IMPORT_LIB_${dll}}
                      OUTPUT_VARIABLE symbols RESULT_VARIABLE failed ERROR_QUIET)
      if(failed)
        message(FATAL_ERROR "cannot read ${SHREDIX_IMPORT_LIB_${dll}}")
      endif()
      # Each function's import slot, "__imp_NAME" (x86: "__imp__NAME@N").
      string(REGEX MATCHALL "[^\n]* I __imp_[^\n]*" slots "${symbols}")
      set(exports)
      foreach(slot IN LISTS slots)
        string(REGEX REPLACE ".* I __imp_" "" name "${slot}")
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
          string(REGEX REPLACE "^_" "" name "${name}")
        endif()
        list(APPEND exports "${name}")
      endforeach()
      list(REMOVE_DUPLICATES exports)
      list(JOIN exports "\n" lines)
      file(WRITE ${dir}/${dll}.def "LIBRARY ${dll}.dll\nEXPORTS\n${lines}\n")
      set(kill_at)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(kill_at --kill-at)
      endif()
      execute_process(COMMAND ${CMAKE_DLLTOOL} ${kill_at} --input-def ${dir}/${dll}.def
                              --output-delaylib ${delay_lib} --dllname ${dll}.dll
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "dlltool could not make ${delay_lib}")
      endif()
    endif()
  endforeach()
  target_link_directories(${target} BEFORE PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE delayimp)
endfunction()
