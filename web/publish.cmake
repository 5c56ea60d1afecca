# Writes the folder to publish from the files of one release:
#   cmake -DRELEASE_DIR=... -DFILES=a;fonts/b;... -DTEMPLATE_DIR=... -DPUBLISH_DIR=... -P publish.cmake
# The release's files go to PUBLISH_DIR/releases/<digest>/ unchanged, <digest> naming the whole
# set; index.html and the manifest (from TEMPLATE_DIR, @RELEASE@ standing for that folder) and
# the service worker, which lists every file with its SHA-256, go to the top. Whatever else the
# folder held (an earlier release, a stray file) is removed, so that it holds the page and
# nothing else.
cmake_minimum_required(VERSION 3.25)
foreach(variable RELEASE_DIR FILES TEMPLATE_DIR PUBLISH_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "publish.cmake: ${variable} is not set")
  endif()
endforeach()

set(listing "")
foreach(file IN LISTS FILES)
  file(SHA256 "${RELEASE_DIR}/${file}" digest)
  string(APPEND listing "${file} ${digest}\n")
endforeach()
string(SHA256 release "${listing}")
string(SUBSTRING "${release}" 0 16 release)
set(RELEASE "releases/${release}")

set(published "")
set(digests "")
# `name`: the key the service worker keeps the file under; `file`: its path in PUBLISH_DIR.
macro(list_file name file)
  file(SHA256 "${PUBLISH_DIR}/${file}" digest)
  string(APPEND digests "  \"${name}\": \"${digest}\",\n")
  list(APPEND published "${PUBLISH_DIR}/${file}")
endmacro()

foreach(file IN LISTS FILES)
  get_filename_component(folder "${PUBLISH_DIR}/${RELEASE}/${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${RELEASE_DIR}/${file}" "${PUBLISH_DIR}/${RELEASE}/${file}" ONLY_IF_DIFFERENT)
  list_file("${RELEASE}/${file}" "${RELEASE}/${file}")
endforeach()
configure_file("${TEMPLATE_DIR}/index.html" "${PUBLISH_DIR}/index.html" @ONLY)
list_file("./" index.html)
configure_file("${TEMPLATE_DIR}/manifest.webmanifest" "${PUBLISH_DIR}/manifest.webmanifest" @ONLY)
list_file(manifest.webmanifest manifest.webmanifest)

string(REGEX REPLACE ",\n$" "\n" digests "${digests}")
set(RELEASE_FILES "{\n${digests}}")
configure_file("${TEMPLATE_DIR}/service_worker.js.in" "${PUBLISH_DIR}/service_worker.js" @ONLY)
list(APPEND published "${PUBLISH_DIR}/service_worker.js")

file(GLOB_RECURSE present LIST_DIRECTORIES false "${PUBLISH_DIR}/*")
foreach(file IN LISTS present)
  if(NOT file IN_LIST published)
    file(REMOVE "${file}")
  endif()
endforeach()
# Folders left empty, deepest first.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${PUBLISH_DIR}/*")
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(GLOB entries "${folder}/*")
    if(entries STREQUAL "")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
message(STATUS "web: ${PUBLISH_DIR} holds release ${release}")
