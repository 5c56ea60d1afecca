# Writes the service worker from its template: the page's files and a digest of their contents.
#   cmake -DPAGE_DIR=... -DPAGE_FILES=a;b;... -DTEMPLATE=... -DOUTPUT=... -P service_worker.cmake
set(digests "")
set(quoted "\"./\"")
foreach(file IN LISTS PAGE_FILES)
  file(SHA256 "${PAGE_DIR}/${file}" digest)
  string(APPEND digests "${file}:${digest}\n")
  string(APPEND quoted ", \"${file}\"")
endforeach()
string(SHA256 PAGE_DIGEST "${digests}")
string(SUBSTRING "${PAGE_DIGEST}" 0 16 PAGE_DIGEST)
set(PAGE_FILES "${quoted}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
