/* A stand-in for the runtime library, for discovery tests: it reports FAKE_VERSION and
 * offers no C API. Built without FAKE_WITH_ENTRY it lacks the entry point altogether. */
#include <onnxruntime_c_api.h>

#ifdef FAKE_WITH_ENTRY
static const OrtApi* ORT_API_CALL fake_get_api(uint32_t version) NO_EXCEPTION {
  (void)version;
  return NULL;
}

static const char* ORT_API_CALL fake_version(void) NO_EXCEPTION { return FAKE_VERSION; }

static const OrtApiBase fake_api_base = {fake_get_api, fake_version};

ORT_EXPORT const OrtApiBase* ORT_API_CALL OrtGetApiBase(void) NO_EXCEPTION { return &fake_api_base; }
#else
ORT_EXPORT int fake_runtime_without_entry_point(void) { return 0; }
#endif
