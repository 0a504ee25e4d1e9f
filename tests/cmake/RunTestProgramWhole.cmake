# Runs a test program whole, every suite in one process (a suite that leaves
# global state behind, or a widget used after it went, shows there; more
# orders with --gtest_shuffle by hand), as a developer would run it from a
# desktop session:
# HOME and the XDG folders name a real-looking home with a household's data
# folder, settings and caches. The run fails when the program fails, when
# that home is changed, or when the account's own home (the user database's)
# gains a folder of the program's.
# cmake -DPROGRAM=<test program> -DHOME_FOLDER=<folder to make the home in> -P RunTestProgramWhole.cmake

foreach(var PROGRAM HOME_FOLDER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(home "${HOME_FOLDER}")
file(REMOVE_RECURSE "${home}")
set(data "${home}/Documents/Quorvane/Velmora")
file(WRITE "${data}/Velmora.ini"
"[DB]
ServerName=
DatabaseName=vl.fdb
UserName=SYSDBA
Password=

[Backup]
DoOnExit=1
Folder=Backup
Interval=1
MaxFolderSize=1000
Periodicity=1
Verify=0
")
file(WRITE "${data}/vl.fdb" "the household's books\n")
file(WRITE "${data}/Backup/vl-2024-03-01.fbk" "a backup\n")
file(WRITE "${home}/.config/Quorvane/Velmora.conf" "[General]\nLastLoggedUser=Петров Александр Сергеевич\n")
file(WRITE "${home}/.config/user-dirs.dirs" "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n")
file(WRITE "${home}/.cache/velmora/firebird/firebird.conf" "# the engine's folder of an earlier run\n")
file(WRITE "${home}/.local/share/Quorvane/Velmora/state" "kept\n")

# Every file with its content, and every folder.
function(snapshot root out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
  list(SORT entries)
  set(lines)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${root}/${entry}")
      list(APPEND lines "${entry}/")
    else()
      file(SHA256 "${root}/${entry}" sum)
      list(APPEND lines "${entry} ${sum}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The program's folders in the account's home, as the user database gives it.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND getent passwd "${uid}" OUTPUT_VARIABLE entry OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE ":" ";" entry "${entry}")
list(LENGTH entry fields)
set(accountHome "")
if(fields GREATER 5)
  list(GET entry 5 accountHome)
endif()
# Documents too: the program makes its data folder there, the documents folder first.
set(programFolders .cache/velmora .config/Quorvane Documents Documents/Quorvane .local/share/Quorvane)
function(account_folders out)
  set(present)
  if(accountHome)
    foreach(folder IN LISTS programFolders)
      if(EXISTS "${accountHome}/${folder}")
        list(APPEND present "${folder}")
      endif()
    endforeach()
  endif()
  set(${out} "${present}" PARENT_SCOPE)
endfunction()

snapshot("${home}" before)
account_folders(accountBefore)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env
          "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_CACHE_HOME=${home}/.cache"
          "XDG_DATA_HOME=${home}/.local/share" "XDG_STATE_HOME=${home}/.local/state"
          "XDG_DOCUMENTS_DIR=${home}/Documents"
          # Heap measures read the C library's count, with the chunks its
          # per-thread cache keeps counted as in use.
          "GLIBC_TUNABLES=glibc.malloc.tcache_count=0"
          "${PROGRAM}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")
snapshot("${home}" after)
account_folders(accountAfter)

set(failed FALSE)
if(NOT rc EQUAL 0)
  message("${PROGRAM} failed: ${rc}")
  set(failed TRUE)
endif()
if(NOT before STREQUAL after)
  set(gone ${before})
  list(REMOVE_ITEM gone ${after})
  set(came ${after})
  list(REMOVE_ITEM came ${before})
  message("the run changed the home it was started in (${home}):\n  gone: ${gone}\n  new or changed: ${came}")
  set(failed TRUE)
endif()
if(NOT accountBefore STREQUAL accountAfter)
  message("the run made folders of the program's in the account's own home ${accountHome}: "
          "before [${accountBefore}], after [${accountAfter}]")
  set(failed TRUE)
endif()
if(failed)
  # A log keeps only the end of a long output: say there which test failed
  # and how the program ended.
  string(REPLACE ";" "," flat "${output}")
  # The C library's own fatal faults (a heap found corrupt) abort with a line of theirs.
  string(REGEX MATCHALL "[^\n]*(\\[  FAILED  \\]|\\*\\*\\*|Segmentation|[Ss]ignal|AddressSanitizer|terminate called|double free|corrupted |(malloc|free|realloc|munmap_chunk|malloc_consolidate)\\(\\): |Fatal glibc error)[^\n]*" reasons "${flat}")
  list(REMOVE_DUPLICATES reasons)
  list(LENGTH reasons count)
  if(count GREATER 40)
    list(SUBLIST reasons 0 40 reasons)
  endif()
  list(JOIN reasons "\n  " reasons)
  message("${PROGRAM} ended with ${rc}; what it said of its failure:\n  ${reasons}")
  # An abort's report (the test, the stack, the engine's log) is the last the program wrote: all of it.
  string(FIND "${output}" "*** the test program aborted" abortAt REVERSE)
  if(abortAt GREATER -1)
    string(SUBSTRING "${output}" ${abortAt} 16384 abortReport)
    message("${abortReport}")
  endif()
  message(FATAL_ERROR "${PROGRAM} run whole: failed")
endif()
file(REMOVE_RECURSE "${home}")
