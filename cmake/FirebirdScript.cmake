# For the cmake -P scripts that run Firebird's tools: velmora_firebird_script(
# <script name> <argument>...) stops when an argument is not set, and gives the
# tools a UTF-8 locale (the engine needs it for paths and texts) and a lock
# folder of their own under WORKDIR, which keeps a normal user clear of root's
# /tmp/firebird; nothing else opens the scripts' databases.
function(velmora_firebird_script script)
  foreach(arg ${ARGN} WORKDIR)
    if(NOT DEFINED ${arg})
      message(FATAL_ERROR "${script}: ${arg} is not set")
    endif()
  endforeach()
  set(ENV{LANG} "C.UTF-8")
  set(ENV{LC_ALL} "C.UTF-8")
  if("$ENV{FIREBIRD_LOCK}" STREQUAL "")
    set(ENV{FIREBIRD_LOCK} "${WORKDIR}/lock")
    file(MAKE_DIRECTORY "${WORKDIR}/lock")
  endif()
  file(MAKE_DIRECTORY "${WORKDIR}")
endfunction()
