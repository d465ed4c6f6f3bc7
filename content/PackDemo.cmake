# Builds the packed variant of the demo: main.pak holds what the framework
# loads (manifest, pictures, fonts, sounds, music); the game's own files
# (scene archive, text table, effect files) and the shortcuts stay as files.
# Run with -DDEMO=<demo folder> -DPACKED=<output folder> -DPAK=<pak tool>.
file(REMOVE_RECURSE ${PACKED})
set(staging ${PACKED}.staging)
file(REMOVE_RECURSE ${staging})
file(GLOB_RECURSE files RELATIVE ${DEMO} ${DEMO}/*)
foreach(file ${files})
  if(file MATCHES "^data/(data\\.dtm|data\\.dtt)$" OR file MATCHES "\\.eff$"
     OR NOT file MATCHES "^data/")
    set(destination ${PACKED}/${file})
  else()
    set(destination ${staging}/${file})
  endif()
  get_filename_component(folder ${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${DEMO}/${file} ${destination})
endforeach()
execute_process(COMMAND ${PAK} create ${PACKED}/main.pak ${staging} RESULT_VARIABLE result)
file(REMOVE_RECURSE ${staging})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pak failed")
endif()
