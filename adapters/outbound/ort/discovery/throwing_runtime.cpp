// A stand-in for the runtime library whose entry point fails by an exception, for the test
// of the environment lock left by a failed holder.
#include <stdexcept>

extern "C" __attribute__((visibility("default"))) const void* OrtGetApiBase() {
  throw std::runtime_error("entry point failed");
}
