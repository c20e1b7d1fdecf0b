# Removes what `cmake --install` put in place, as the install recorded it, and then the folders of
# the package's own documentation (DOCDIR, share/doc/krsx) that are left empty; folders that other
# programs share (bin, share/man/man1) stay. Run by the uninstall target:
#   cmake -DINSTALLED=build/installed_files.txt -DDOCDIR=share/doc/krsx -P scripts/uninstall.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT EXISTS ${INSTALLED})
  message(FATAL_ERROR "${INSTALLED} is missing: nothing was installed from this build folder")
endif()
file(STRINGS ${INSTALLED} files)
set(folders)
foreach(file ${files})
  if(EXISTS ${file} OR IS_SYMLINK ${file})
    message(STATUS "removing ${file}")
    file(REMOVE ${file})
  endif()
  get_filename_component(folder ${file} DIRECTORY)
  while(folder MATCHES "/${DOCDIR}(/|$)")
    list(APPEND folders ${folder})
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
endforeach()
# The deepest folders first, so that a folder is empty when its turn comes.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
  # rmdir removes a folder only when it is empty: anything else put there stays.
  execute_process(COMMAND rmdir ${folder} RESULT_VARIABLE kept OUTPUT_QUIET ERROR_QUIET)
  if(kept EQUAL 0)
    message(STATUS "removing ${folder}/")
  endif()
endforeach()
file(REMOVE ${INSTALLED})
