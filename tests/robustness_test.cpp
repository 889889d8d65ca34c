// What a host relies on beyond single results: calls from many threads at
// once, thousands of calls that leave no descriptor or memory behind, and a
// file the caller may not read.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cases/behaviour_cases.h"
#include "cases/case_runner.h"
#include "testing/guarded_call.h"
#include "testing/library_loader.h"
#include "testing/open_descriptors.h"
#include "testing/temp_folder.h"

namespace parseqvm_tests {
namespace {

Outcome call(const std::string& path, std::int32_t out_len) {
  return guarded_call(library_under_test().parse(), path, out_len);
}

// A few files of every kind: accepted with and without marks, rejected,
// failing for room, missing; each with the out_len to call it with.
struct Job {
  std::string path;
  std::int32_t out_len;
};

std::vector<Job> write_jobs(const TempFolder& folder) {
  const std::vector<BehaviourCase>& cases = behaviour_cases();
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < cases.size(); i += 7) {
    const std::string path = folder.file("case-" + std::to_string(i) + ".qvm");
    if (!write_file(path, cases[i].file)) ADD_FAILURE() << path;
    jobs.push_back({path, cases[i].out_len});
  }
  jobs.push_back({folder.file("missing.qvm"), 20});
  jobs.push_back({folder.path(), 20});
  return jobs;
}

TEST(Threads, ConcurrentCallsGiveWhatACallAloneGives) {
  TempFolder folder;
  const std::vector<Job> jobs = write_jobs(folder);
  std::vector<Outcome> alone;
  for (const Job& job : jobs) alone.push_back(call(job.path, job.out_len));

  constexpr std::size_t kThreads = 8;
  constexpr int kRounds = 3;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
          // Each thread walks the jobs from its own starting point, so that
          // different files and the same file are both read at once.
          const std::size_t k = (j + t * 11) % jobs.size();
          if (!(call(jobs[k].path, jobs[k].out_len) == alone[k]))
            ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  }
}

TEST(Resources, ThousandsOfCallsLeaveNothingBehind) {
  TempFolder folder;
  const std::vector<Job> jobs = write_jobs(folder);
  // Every failure path and success: too short an array, no room for a mark,
  // a rejected header, a missing file, a folder, and accepted files.
  std::vector<Job> all = jobs;
  all.push_back({jobs.front().path, 1});
  all.push_back({jobs.front().path, 2});
  for (const Job& job : all) call(job.path, job.out_len);  // warm up

  const std::size_t descriptors = open_descriptors();
  const std::size_t in_use = mallinfo2().uordblks;
  for (int round = 0; round < 40; ++round) {
    for (const Job& job : all) call(job.path, job.out_len);
  }
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_EQ(mallinfo2().uordblks, in_use);
  EXPECT_GE(40 * all.size(), 1000u);
}

TEST(Resources, UnreadableFileFailsCleanly) {
  TempFolder folder;
  const std::string path = folder.file("locked.qvm");
  ASSERT_TRUE(write_file(path, example_file(0)));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const Outcome untouched = Outcome::untouched(20);
  if (geteuid() != 0) {
    EXPECT_EQ(call(path, 20), untouched);
    return;
  }
  // As root every file is readable: call from a child that has become an
  // unprivileged user.
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    _exit(call(path, 20) == untouched ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3)
    GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the call read a file it may not read";
}

}  // namespace
}  // namespace parseqvm_tests
