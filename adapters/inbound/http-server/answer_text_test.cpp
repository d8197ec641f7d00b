#include "adapters/inbound/http-server/answer_text.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace orvane::http {
namespace {

// The pages this thread faulted in while `run` ran.
template <class F>
long faults_of(F&& run) {
  rusage before{};
  rusage after{};
  ::getrusage(RUSAGE_THREAD, &before);
  run();
  ::getrusage(RUSAGE_THREAD, &after);
  return after.ru_minflt - before.ru_minflt;
}

// An answer made and freed, every byte written.
void answer_of(std::size_t bytes) { AnswerText text(bytes, 'x'); }

// The memory of a freed answer goes back to the system, but for the last one, which the next
// answer takes over with its pages: made again, an answer of the same size faults none of
// them in, a larger one only those beyond; once the kept memory has gone back, all of them.
TEST(AnswerText, TheNextAnswerFindsTheLastOnesPagesThere) {
  constexpr std::size_t bytes = 8 << 20;
  give_back_kept_answer_memory();
  const long first = faults_of([] { answer_of(bytes); });
  const long again = faults_of([] { answer_of(bytes); });
  EXPECT_LE(again * 10, first) << "made again, the answer faulted " << again << " pages in, " << first << " at first";
  const long larger = faults_of([] { answer_of(2 * bytes); });
  EXPECT_LE(larger * 10, first * 12) << "twice as large: " << larger << " pages faulted in, " << first << " at first";
  give_back_kept_answer_memory();
  EXPECT_GT(faults_of([] { answer_of(bytes); }), again);
}

}  // namespace
}  // namespace orvane::http
