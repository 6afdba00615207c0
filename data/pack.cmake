# Packs every data/<db>*.txt source into OUT with veldor-data. A source named
# movies-0.txt (or movies.txt) is packed starting at file number 0; movies-5.txt at 5.
# Data files of an earlier packing are replaced; memo and index files stay, so memos
# written while trying the program survive a rebuild.
file(GLOB old_data_files ${OUT}/*.VLD)
foreach(old ${old_data_files})
  get_filename_component(old_name ${old} NAME)
  if(old_name MATCHES "^(MOVI|MUS_|BOOK|TAMB|COOK|ZATU)[0-9][0-9][0-9][0-9]\\.VLD$")
    file(REMOVE ${old})
  endif()
endforeach()

file(GLOB sources ${SRC}/*.txt)
foreach(source ${sources})
  get_filename_component(stem ${source} NAME_WE)
  string(REGEX MATCH "^([a-z]+)(-([0-9]+))?$" matched ${stem})
  if(NOT matched)
    continue()
  endif()
  set(db ${CMAKE_MATCH_1})
  set(first ${CMAKE_MATCH_3})
  if(first STREQUAL "")
    set(first 0)
  endif()
  execute_process(COMMAND ${TOOL} pack --db ${db} --first ${first} ${source} -o ${OUT}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "packing ${source} failed")
  endif()
endforeach()
