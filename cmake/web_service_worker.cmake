# Writes the page's service worker (web/sw.js) with the build's version: a hash of the files it
# keeps, so a new build replaces the copy a browser holds. Run after the page is linked:
#   cmake -DPAGE=<page folder> -DTEMPLATE=<web/sw.js> -P web_service_worker.cmake
set(parts "")
foreach(f index.html index.js index.wasm index.data)
  file(SHA256 "${PAGE}/${f}" h)
  string(APPEND parts "${h}")
endforeach()
string(SHA256 version "${parts}")
string(SUBSTRING "${version}" 0 16 TD_WEB_VERSION)
configure_file("${TEMPLATE}" "${PAGE}/sw.js" @ONLY)
