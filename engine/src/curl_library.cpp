/*
 * Loads libcurl at run time and fills one process-wide table of function pointers, which the
 * inline forwarders in the header call through. The first call to library() opens the shared
 * object, looks up each entry by name and then runs curl's global initialisation. Later calls only
 * test the stored failure text and return the same table.
 */
#include "curl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "sorvo/error.h"

namespace SorvoCurl {
namespace {

// A name that is not found leaves `out` null, and only the first such name is kept for the error
// message.
template <typename Function>
void bind(void* handle, const char* name, Function& out, std::string& missing) {
  out = reinterpret_cast<Function>(::dlsym(handle, name));
  if (out == nullptr && missing.empty()) missing = name;
}

}  // namespace

// Threads racing on the first call wait until the one doing the work is done. A failed load also
// uses up `once`, since the lambda returns normally: there is no second attempt, and every later
// call throws the same message.
const Functions& library() {
  static Functions functions{};
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    // The one name under which libcurl 4's interface is installed.
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves symbols at opening, so a library with unresolved functions ends up here
    // rather than failing mid-transfer.
    if (handle == nullptr) {
      const char* reason = ::dlerror();
      failure = std::string("libcurl could not be loaded: ") + (reason ? reason : "unknown reason") + ".";
      return;
    }
    std::string missing;
    bind(handle, "curl_global_init", functions.global_init, missing);
    bind(handle, "curl_easy_init", functions.easy_init, missing);
    bind(handle, "curl_easy_cleanup", functions.easy_cleanup, missing);
    bind(handle, "curl_easy_setopt", functions.easy_setopt, missing);
    bind(handle, "curl_easy_getinfo", functions.easy_getinfo, missing);
    bind(handle, "curl_easy_strerror", functions.easy_strerror, missing);
    bind(handle, "curl_multi_init", functions.multi_init, missing);
    bind(handle, "curl_multi_cleanup", functions.multi_cleanup, missing);
    bind(handle, "curl_multi_add_handle", functions.multi_add_handle, missing);
    bind(handle, "curl_multi_remove_handle", functions.multi_remove_handle, missing);
    bind(handle, "curl_multi_perform", functions.multi_perform, missing);
    bind(handle, "curl_multi_poll", functions.multi_poll, missing);
    bind(handle, "curl_multi_wakeup", functions.multi_wakeup, missing);
    bind(handle, "curl_multi_info_read", functions.multi_info_read, missing);
    bind(handle, "curl_multi_strerror", functions.multi_strerror, missing);
    bind(handle, "curl_slist_append", functions.slist_append, missing);
    bind(handle, "curl_slist_free_all", functions.slist_free_all, missing);
    bind(handle, "curl_url", functions.url, missing);
    bind(handle, "curl_url_cleanup", functions.url_cleanup, missing);
    bind(handle, "curl_url_set", functions.url_set, missing);
    bind(handle, "curl_url_get", functions.url_get, missing);
    bind(handle, "curl_free", functions.free, missing);
    // This test has to precede global_init, whose own pointer may be among the missing.
    if (!missing.empty()) {
      failure = "libcurl could not be loaded: it lacks " + missing + ".";
      return;
    }
    // The library is kept open for the life of the process.
    functions.global_init(CURL_GLOBAL_DEFAULT);
  });
  // Reading `failure` without a lock is sound because it is written only inside call_once, which
  // completes before any caller gets here.
  if (!failure.empty()) throw SorvoSystemError(failure);
  return functions;
}

}  // namespace SorvoCurl
