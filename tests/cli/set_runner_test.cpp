// The worker pool: outcomes come back in figure order however the workers finish, only a
// bounded number of figures is in flight, and errors on either side are handled.
#include "cli/set_runner.h"

#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gratings {
namespace {

FigureSet RadiusSet(const char* axis_text) {
  std::array<SweepAxis, kParameterCount> axes;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    axes[k] = SweepAxis::Single(kParameters[k].kind,
                                kParameters[k].default_text);
  }
  axes[*ParameterIndex("radius")] = SweepAxis::Parse(ParameterKind::kNumber, axis_text);
  return FigureSet(std::move(axes), std::nullopt);
}

TEST(SetRunnerTest, OutcomesComeInFigureOrderWhileAnEarlyFigureIsSlow) {
  const FigureSet set = RadiusSet("1:50:1");
  std::mutex mutex;
  std::condition_variable changed;
  int later_done = 0;
  bool timed_out = false;
  std::vector<std::uint64_t> order;
  std::vector<std::string> files;
  RunSet(
      set.Walk(), 2,
      [&](const SetFigure& f) {
        std::unique_lock lock(mutex);
        if (f.index == 1) {
          // Figure 1 finishes only after two later figures have, so its outcome arrives late.
          timed_out = !changed.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return later_done >= 2; });
        } else {
          ++later_done;
          changed.notify_all();
        }
        return FigureOutcome{"r" + f.values[*ParameterIndex("radius")].text, {}, {}, "x", {}};
      },
      [&](const SetFigure& f, const FigureOutcome& o) {
        order.push_back(f.index);
        files.push_back(o.file);
        return true;
      });
  EXPECT_FALSE(timed_out);
  ASSERT_EQ(order.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(order[i], i + 1);
    EXPECT_EQ(files[i], "r" + std::to_string(i + 1));
  }
}

TEST(SetRunnerTest, AtMostABoundedNumberOfFiguresAreInFlight) {
  for (unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    const FigureSet set = RadiusSet("1:300:1");
    std::atomic<std::uint64_t> highest_started{0};
    std::uint64_t most_ahead = 0, finished = 0;
    RunSet(
        set.Walk(), jobs,
        [&](const SetFigure& f) {
          std::uint64_t seen = highest_started.load();
          while (f.index > seen && !highest_started.compare_exchange_weak(seen, f.index)) {
          }
          return FigureOutcome{};
        },
        [&](const SetFigure&, const FigureOutcome&) {
          most_ahead = std::max(most_ahead, highest_started.load() - finished);
          ++finished;
          return true;
        });
    EXPECT_EQ(finished, 300u);
    EXPECT_LE(most_ahead, kFiguresInFlightPerJob * jobs);
  }
}

// finish may run on any of the threads, but never on two at once and always in order, so it
// can keep state without a lock.
TEST(SetRunnerTest, FinishRunsOnOneThreadAtATimeInOrder) {
  const FigureSet set = RadiusSet("1:2000:1");
  std::atomic<bool> inside{false};
  bool overlapped = false;
  std::uint64_t expected = 1;
  bool in_order = true;
  RunSet(
      set.Walk(), 4, [](const SetFigure&) { return FigureOutcome{}; },
      [&](const SetFigure& f, const FigureOutcome&) {
        if (inside.exchange(true)) overlapped = true;
        in_order = in_order && f.index == expected;
        ++expected;
        inside = false;
        return true;
      });
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(in_order);
  EXPECT_EQ(expected, 2001u);
}

TEST(SetRunnerTest, ARenderExceptionIsThatFiguresErrorAndTheSetGoesOn) {
  const FigureSet set = RadiusSet("1:5:1");
  std::vector<std::string> errors;
  RunSet(
      set.Walk(), 2,
      [&](const SetFigure& f) -> FigureOutcome {
        if (f.index == 3) throw Exception(std::string("disk\0on fire", 12));
        // A library's exception is told in the program's own words.
        if (f.index == 4) throw std::bad_alloc();
        return {};
      },
      [&](const SetFigure&, const FigureOutcome& o) {
        errors.push_back(o.write_error.value_or("ok"));
        return true;
      });
  EXPECT_EQ(errors, (std::vector<std::string>{"ok", "ok", std::string("disk\0on fire", 12),
                                              "out of memory", "ok"}));
}

// An exception from finish stops the set in order: no figure is taken after it, every figure
// taken is still passed on (so that each file made is accounted for), and the exception comes
// out once the workers are joined.
TEST(SetRunnerTest, AFinishExceptionStopsTheSetAndPassesOnEveryFigureTaken) {
  const FigureSet set = RadiusSet("1:1000:1");
  std::atomic<int> rendered{0};
  std::vector<std::uint64_t> passed;
  EXPECT_THROW(RunSet(
                   set.Walk(), 2,
                   [&](const SetFigure&) {
                     ++rendered;
                     return FigureOutcome{};
                   },
                   [&](const SetFigure& f, const FigureOutcome&) {
                     passed.push_back(f.index);
                     if (f.index >= 10) throw std::runtime_error("manifest full");
                     return true;
                   }),
               std::runtime_error);
  EXPECT_LE(rendered.load(), 10 + 2 * kFiguresInFlightPerJob);
  EXPECT_EQ(passed.size(), static_cast<std::size_t>(rendered.load()));
  for (std::size_t i = 0; i < passed.size(); ++i) EXPECT_EQ(passed[i], i + 1);
}

// Memory that runs out while four threads draw at once: three of them stop, the figures they
// held are drawn again by the fourth, and every figure is made, in order; the set is told
// how many threads went on.
TEST(SetRunnerTest, ThreadsThatRunOutOfMemoryLeaveTheirFiguresToOthers) {
  const FigureSet set = RadiusSet("1:100:1");
  std::atomic<int> calls{0};
  std::latch all_drawing(4);
  std::vector<std::uint64_t> passed;
  int failed = 0;
  std::optional<std::pair<unsigned, bool>> told;
  const std::uint64_t finished = RunSet(
      set.Walk(), 4,
      [&](const SetFigure&) {
        FigureOutcome outcome;
        const int call = ++calls;
        if (call <= 4) {
          all_drawing.arrive_and_wait();  // the four threads draw at once
          if (call <= 3) {
            outcome.draw_error = "out of memory";
            outcome.out_of_memory = true;
          }
        }
        return outcome;
      },
      [&](const SetFigure& f, const FigureOutcome& o) {
        passed.push_back(f.index);
        if (!o.Ok()) ++failed;
        return true;
      },
      {}, [&](unsigned running, bool for_memory) { told = std::pair(running, for_memory); });
  EXPECT_EQ(finished, 100u);
  EXPECT_EQ(failed, 0);
  ASSERT_EQ(passed.size(), 100u);
  for (std::size_t i = 0; i < passed.size(); ++i) EXPECT_EQ(passed[i], i + 1);
  EXPECT_EQ(told, std::optional(std::pair(1u, true)));
  EXPECT_EQ(calls.load(), 103);
}

// With one thread left, memory running out is the figure's error: the set goes on.
TEST(SetRunnerTest, TheLastThreadKeepsTheFigureItCannotDraw) {
  const FigureSet set = RadiusSet("1:5:1");
  std::vector<bool> ok;
  RunSet(
      set.Walk(), 1,
      [&](const SetFigure& f) {
        FigureOutcome outcome;
        outcome.out_of_memory = f.index == 3;
        if (outcome.out_of_memory) outcome.draw_error = "out of memory";
        return outcome;
      },
      [&](const SetFigure&, const FigureOutcome& o) {
        ok.push_back(o.Ok());
        return true;
      });
  EXPECT_EQ(ok, (std::vector<bool>{true, true, false, true, true}));
}

// A finish that says stop: no figure is taken after it, and every figure taken before is still
// passed on, in order, with none left out or passed twice.
TEST(SetRunnerTest, AFinishThatSaysStopPassesOnEveryFigureAlreadyTaken) {
  const FigureSet set = RadiusSet("1:1000:1");
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    std::atomic<std::uint64_t> rendered{0};
    std::vector<std::uint64_t> passed;
    const std::uint64_t finished = RunSet(
        set.Walk(), jobs,
        [&](const SetFigure&) {
          ++rendered;
          return FigureOutcome{};
        },
        [&](const SetFigure& f, const FigureOutcome&) {
          passed.push_back(f.index);
          return f.index < 10;
        });
    EXPECT_EQ(finished, passed.size());
    EXPECT_EQ(rendered.load(), passed.size());
    EXPECT_GE(passed.size(), 10u);
    EXPECT_LE(passed.size(), 10 + kFiguresInFlightPerJob * jobs);
    for (std::size_t i = 0; i < passed.size(); ++i) EXPECT_EQ(passed[i], i + 1);
  }
}

}  // namespace
}  // namespace gratings
