# cmake -DSITE=dir -DTEMPLATE=sw.js.in -DOUT=dir/sw.js -DFILES="a;b;..." -P site_worker.cmake:
# writes the service worker with the site's files (relative to the site, "./" for the page) and a
# version that is a digest of their bytes, so that a new build replaces the old one whole.
set(digests "")
set(list "\"./\"")
foreach(name ${FILES})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name}=${digest}\n")
  string(APPEND list ", \"${name}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES ${list})
configure_file(${TEMPLATE} ${OUT} @ONLY)
