#pragma once

// libcurl, opened the first time a transfer or a URL check needs it rather
// than when the process starts: it pulls in some thirty libraries (TLS,
// Kerberos, LDAP, IDN) whose loading costs a process that reads a local file
// about as much as its whole read. Each function forwards to the library's
// own; the first call opens it, once, and a library that cannot be opened
// fails that call with SorvoSystemError.

#define CURL_DISABLE_TYPECHECK  // the checks are macros over the direct functions
#include <curl/curl.h>

namespace SorvoCurl {

struct Functions {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
  CURLMcode (*multi_wakeup)(CURLM*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  const char* (*multi_strerror)(CURLMcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);
};

// Opens libcurl on the first call and runs its global initialisation.
// Throws SorvoSystemError when it cannot be opened.
const Functions& library();

inline CURL* easy_init() { return library().easy_init(); }
inline void easy_cleanup(CURL* easy) { library().easy_cleanup(easy); }
template <typename Value>
CURLcode easy_setopt(CURL* easy, CURLoption option, Value value) {
  return library().easy_setopt(easy, option, value);
}
template <typename Out>
CURLcode easy_getinfo(CURL* easy, CURLINFO info, Out out) {
  return library().easy_getinfo(easy, info, out);
}
inline const char* easy_strerror(CURLcode code) { return library().easy_strerror(code); }
inline CURLM* multi_init() { return library().multi_init(); }
inline CURLMcode multi_cleanup(CURLM* multi) { return library().multi_cleanup(multi); }
inline CURLMcode multi_add_handle(CURLM* multi, CURL* easy) { return library().multi_add_handle(multi, easy); }
inline CURLMcode multi_remove_handle(CURLM* multi, CURL* easy) { return library().multi_remove_handle(multi, easy); }
inline CURLMcode multi_perform(CURLM* multi, int* running) { return library().multi_perform(multi, running); }
inline CURLMcode multi_poll(CURLM* multi, curl_waitfd fds[], unsigned int count, int timeoutMs, int* ready) {
  return library().multi_poll(multi, fds, count, timeoutMs, ready);
}
inline CURLMcode multi_wakeup(CURLM* multi) { return library().multi_wakeup(multi); }
inline CURLMsg* multi_info_read(CURLM* multi, int* left) { return library().multi_info_read(multi, left); }
inline const char* multi_strerror(CURLMcode code) { return library().multi_strerror(code); }
inline curl_slist* slist_append(curl_slist* list, const char* text) { return library().slist_append(list, text); }
inline void slist_free_all(curl_slist* list) { library().slist_free_all(list); }
inline CURLU* url() { return library().url(); }
inline void url_cleanup(CURLU* parsed) { library().url_cleanup(parsed); }
inline CURLUcode url_set(CURLU* parsed, CURLUPart part, const char* text, unsigned int flags) {
  return library().url_set(parsed, part, text, flags);
}
inline CURLUcode url_get(const CURLU* parsed, CURLUPart part, char** out, unsigned int flags) {
  return library().url_get(parsed, part, out, flags);
}
inline void free(void* text) { library().free(text); }

}  // namespace SorvoCurl
