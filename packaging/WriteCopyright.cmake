# Writes the package's copyright file: the header (the program's licence),
# the demo data's credits, then the copyright file of every Debian package
# whose files the demo data is made from: those named in the credits and the
# font packages given.
#   cmake -DHEADER=copyright.in -DCREDITS=CREDITS.txt -DFONT_PACKAGES=a;b
#         -DHOMEPAGE=URL -DOUTPUT=copyright -P WriteCopyright.cmake
set(TOVO_HOMEPAGE ${HOMEPAGE})
configure_file(${HEADER} ${OUTPUT} @ONLY)
file(READ ${CREDITS} credits)
file(APPEND ${OUTPUT} "\n${credits}")

string(REGEX MATCHALL "the Debian package [a-z0-9][a-z0-9.+-]*" mentions "${credits}")
set(packages)
foreach(mention ${mentions})
  string(REPLACE "the Debian package " "" package "${mention}")
  list(APPEND packages ${package})
endforeach()
list(APPEND packages ${FONT_PACKAGES})
list(REMOVE_DUPLICATES packages)
foreach(package ${packages})
  set(notice /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${notice})
    message(FATAL_ERROR "${notice} is missing: the demo data is made from ${package}; install it")
  endif()
  file(READ ${notice} text)
  file(APPEND ${OUTPUT} "\nCopyright of the Debian package ${package}\n")
  file(APPEND ${OUTPUT} "------------------------------------------------------------\n\n${text}")
endforeach()
