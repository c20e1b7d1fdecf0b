# Writes the one self-contained page: the template with the styles, the tab panels and the
# scripts put in place of its three marks. Run with cmake -P; lists are ;-separated.
file(READ ${TEMPLATE} page)

set(styles "")
foreach(file ${STYLES})
  file(READ ${file} text)
  string(APPEND styles "<style>\n${text}</style>\n")
endforeach()

set(panels "")
foreach(file ${PANELS})
  file(READ ${file} text)
  string(APPEND panels "${text}")
endforeach()

set(scripts "")
foreach(file ${SCRIPTS})
  file(READ ${file} text)
  # A script's own "</script" would end the element early; "<\/" reads the same in JavaScript.
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(APPEND scripts "<script>\n${text}</script>\n")
endforeach()

string(REPLACE "<!-- krsx:styles -->" "${styles}" page "${page}")
string(REPLACE "<!-- krsx:panels -->" "${panels}" page "${page}")
string(REPLACE "<!-- krsx:scripts -->" "${scripts}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
