# Puts the web page together as one file that needs nothing else: the
# page's HTML with its style, its script, the worker's script (after the zip
# library it packs a patch with, fflate's browser build) and the compiled
# module (the WebAssembly inside it) inline.
#   cmake -DMODULE=velmora-page.js -DPAGE=src/web/page -DZIP_LIBRARY=.../fflate/umd/index.js
#         -DOUTPUT=velmora-randomizer.html -P assemble_page.cmake
file(READ ${PAGE}/page.html html)
file(READ ${PAGE}/page.css style)
file(READ ${PAGE}/page.js page_script)
file(READ ${PAGE}/worker.js worker_script)
if(NOT EXISTS "${ZIP_LIBRARY}")
  message(FATAL_ERROR "no zip library at ${ZIP_LIBRARY}: install fflate with npm ci in tests/web "
                      "(bash tools/install_deps.sh page)")
endif()
file(READ ${ZIP_LIBRARY} zip_library)
set(worker_script "${zip_library}\n${worker_script}")
file(READ ${MODULE} module)
# Inside a script element these would end it early, or change how the
# browser reads the rest of it.
foreach(part page_script worker_script module)
  string(TOLOWER "${${part}}" lower)
  foreach(breaker "</script" "<!--")
    string(FIND "${lower}" "${breaker}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${part} holds \"${breaker}\", which would end its script element")
    endif()
  endforeach()
endforeach()
foreach(slot STYLE PAGE_SCRIPT WORKER_SCRIPT MODULE)
  string(FIND "${html}" "@VELMORA_${slot}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.html has no @VELMORA_${slot}@")
  endif()
endforeach()
string(REPLACE "@VELMORA_STYLE@" "${style}" html "${html}")
string(REPLACE "@VELMORA_PAGE_SCRIPT@" "${page_script}" html "${html}")
string(REPLACE "@VELMORA_WORKER_SCRIPT@" "${worker_script}" html "${html}")
string(REPLACE "@VELMORA_MODULE@" "${module}" html "${html}")
file(WRITE ${OUTPUT} "${html}")
