# Writes the page's service worker: PAGE/sw.js from TEMPLATE, naming every
# other file of the page in PAGE with its SHA-256 and a version made from
# them all, so that each build's worker keeps that build's files as one set.
# Run after the page's programs are linked (and by the browser tests, to make
# a changed build):
#   cmake -DPAGE=DIR -DTEMPLATE=web/sw.js -P tools/page-service-worker.cmake
if(NOT PAGE OR NOT TEMPLATE)
  message(FATAL_ERROR "page-service-worker: PAGE and TEMPLATE are needed")
endif()
file(GLOB names RELATIVE ${PAGE} ${PAGE}/*)
list(SORT names)
set(KIVO_PAGE_FILES "")
set(all "")
foreach(name ${names})
  if(name STREQUAL "sw.js" OR IS_DIRECTORY ${PAGE}/${name})
    continue()
  endif()
  file(SHA256 ${PAGE}/${name} digest)
  string(APPEND KIVO_PAGE_FILES "\n    '${name}': '${digest}',")
  string(APPEND all "${name} ${digest}\n")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 KIVO_PAGE_VERSION)
# (rewritten only when it changes)
configure_file(${TEMPLATE} ${PAGE}/sw.js @ONLY)
