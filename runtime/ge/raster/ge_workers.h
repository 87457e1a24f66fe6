// The software rasteriser's worker threads (ge_raster.cpp and ge_raster_batch.cpp hand them
// their jobs).
#pragma once

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/core/types.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"

namespace ge_workers {

// A job is a number of items of pixels no other item of it touches: the tiles of a batch's
// queue, or the bands of kBandRows rows of a large primitive or clear drawn at once. The
// workers (and the calling thread, when it has nothing else to do) claim the items one at a
// time: every item is drawn by one thread, each of the job's primitives' pixels in it in
// order, and a job's pixels are drawn only once those of the job before are, so the picture is
// the one thread's picture whoever drew which item. A job may come in two stages (a batch's
// queue: its chunks of primitives set up and sorted into tiles, then its tiles drawn): the
// thread that finishes the first stage's last item hands out the second, so the calling
// thread need not be there. Two jobs may be out at once: the first stage of the second, which
// draws no pixels, is drawn by the threads that find nothing left of the first while its last
// items are drawn, and its second stage is handed out by whichever thread finishes the later
// of the two. A worker that wakes late finds the items taken and leaves the job alone, so a
// busy machine delays a job only by the items actually being drawn; a worker that finds no
// item left polls a short while for the next stage or job, then sleeps (await). The workers
// count into their own counters, which the calling thread adds to its own when it finishes the
// jobs. A job carries the state generation its pixel pipeline and texture unit were resolved
// in; the threads drawing it hold that generation (g_ge_state_gen is per thread), so they find
// both resolved whatever the calling thread's generation has become meanwhile (a batch's
// queue, whose primitives may come with several states, draws with the pipelines its states
// keep instead: see "batches" in ge_raster_batch.cpp).

constexpr int kMaxThreads = 16;
constexpr int kMaxItems = 16384;  // items of a job's stage at most: a queue's chunks, or its tiles
// A thread waiting for the rest of a job polls for this long before it sleeps: the next stage
// or the last band usually comes within a few microseconds, and a sleeper costs the thread that
// wakes it a system call; past that, an idle renderer leaves its cores alone.
constexpr std::chrono::nanoseconds kSpinTime{20000};

// Item i of a job (a band of rows, a chunk of a queue or a tile of a batch), drawn by thread
// `thread` (0 the calling one).
using JobFn = void (*)(void* ctx, int i, int thread);
// The second stage of a job: its items, drawn by fn. With shares, thread i's share is items
// shares[i] .. shares[i + 1] - 1 (shares has the thread count + 1 entries, from 0 to items);
// else the items are shared out evenly.
struct JobStage {
  JobFn fn;
  int items;  // 0: the job has no second stage
  const u16* shares = nullptr;
};
// Called once on the thread that finished the first stage's last item: the second stage.
using NextFn = JobStage (*)(void* ctx);

// A word threads sleep on until it changes, and the count of those asleep: a change nobody
// sleeps through costs no system call, and a wake-up costs one. Waiting goes straight to the
// futex: std::atomic::wait first polls with sched_yield, a system call each, on top of the
// bounded poll of await. Every change of the word is sequentially consistent, as are the
// sleepers' count and the sleeper's look at the word before it sleeps: so either the thread
// changing it sees the sleeper counted, or the sleeper sees the word changed.
struct alignas(64) Signal {
  std::atomic<int> word{0};
  std::atomic<int> sleepers{0};

  // Sleeps while the word holds seen; may return early.
  void sleep(int seen) {
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (word.load(std::memory_order_seq_cst) == seen)
      ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    sleepers.fetch_sub(1, std::memory_order_seq_cst);
  }
  // Wakes up to n threads sleeping on the word, once it has changed.
  void wake(int n = INT_MAX) {
    if (sleepers.fetch_add(0, std::memory_order_seq_cst) > 0)
      ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
  }
};
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "a futex is the atomic's own int");

// Waits until done() holds: polls for at most kSpinTime, or until rest() holds, then sleeps on
// signal until its word changes (whoever makes done() hold changes the word and wakes it
// afterwards).
template <typename F, typename R>
inline void await(Signal& signal, F&& done, R&& rest) {
  if (done()) return;
  const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + kSpinTime;
  for (u32 n = 1;; ++n) {
    _mm_pause();
    if (done()) return;
    if (n % 16 == 0 && (rest() || std::chrono::steady_clock::now() >= until)) break;
  }
  for (;;) {
    const int seen = signal.word.load(std::memory_order_acquire);
    if (done()) return;
    signal.sleep(seen);
  }
}
template <typename F>
inline void await(Signal& signal, F&& done) {
  await(signal, done, [] { return false; });
}

class Workers {
 public:
  ~Workers() { stop(); }
  int count() const { return count_; }

  // count threads in all, the calling one included; 1 when no thread can be started.
  void resize(int count) {
    finish();
    stop();
    slots_ = std::vector<GeCounterSet>((size_t)count);
    drew_ = std::vector<u8>((size_t)count, 0);
    const int epoch = epoch_.word.load(std::memory_order_relaxed);
    try {
      for (int i = 1; i < count; ++i) threads_.emplace_back([this, i, epoch] { loop(i, epoch); });
      count_ = count;
    } catch (const std::system_error&) { stop(); }
  }

  // Hands out a job: its first stage (items 0 .. items - 1, 1 to kMaxItems), drawn in state
  // generation gen, item by item to every worker that comes, and returns at once; once they
  // are drawn, next (when given) names the second stage. Two jobs may be out at once: a job's
  // stage that draws pixels (a job's only stage, or its second) is handed out once the job
  // before is drawn, and the first stage of a job of two (which draws none) at once, drawn by
  // the threads that find nothing left of the job before. There must be one job out at most
  // before.
  void start(JobFn job, void* ctx, int items, u32 gen, NextFn next = nullptr) {
    start(JobStage{job, items}, ctx, gen, next);
  }
  void start(const JobStage& stage, void* ctx, u32 gen, NextFn next = nullptr) {
    if (stage.items <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Job n goes to lane n % 2: the job before it is in the other lane, or drawn.
    Lane& lane = lanes_[++jobs_ & 1];
    if (lanes_[(jobs_ - 1) & 1].complete.load(std::memory_order_relaxed))
      first_.store((int)(jobs_ & 1), std::memory_order_relaxed);
    lane.job = jobs_;
    lane.fn = stage.fn;
    lane.ctx = ctx;
    lane.gen = gen;
    lane.next = next;
    lane.after_first = false;
    lane.complete.store(false, std::memory_order_relaxed);
    if (!next && !lanes_[(jobs_ - 1) & 1].complete.load(std::memory_order_relaxed)) {
      // Its pixels after those of the job before.
      lane.waiting = stage;
      lane.after_first = true;
      return;
    }
    publish(lane, stage);
  }

  // Whether every job handed out has been drawn, both stages.
  bool drawn() const {
    return lanes_[0].complete.load(std::memory_order_acquire) && lanes_[1].complete.load(std::memory_order_acquire);
  }

  // Draws the items of the jobs out that no worker has taken on this thread and waits for the
  // others, and adds the workers' counters to this thread's; nothing when no job is out.
  void finish() {
    if (finished_ == jobs_) return;
    wait([this] { return drawn(); });
    finished_ = jobs_;
    // Every worker out of the jobs, its counters in its slot.
    await(busy_, [&] { return busy_.word.load(std::memory_order_acquire) == 0; });
    for (int i = 1; i < count_; ++i) {
      if (!drew_[(size_t)i]) continue;
      drew_[(size_t)i] = 0;
      ge_counters_add(slots_[(size_t)i]);
    }
  }

  // The same for the job handed out first of those out: returns once it is drawn, the other
  // one going on. The workers' counters are added by finish.
  void finish_first() {
    if (jobs_ - finished_ < 2) {
      finish();
      return;
    }
    const Lane& first = lanes_[(finished_ + 1) & 1];
    wait([&first] { return first.complete.load(std::memory_order_acquire); });
    ++finished_;
  }

  // Tells the workers that no job is coming soon (the drawing has come to an end): those
  // polling for the next one sleep at once.
  void rest() { rest_.fetch_add(1, std::memory_order_release); }

  // start and finish: the job drawn by all threads, this one included, in this thread's
  // generation.
  void run(JobFn job, void* ctx, int items) {
    finish();
    start(job, ctx, items, g_ge_state_gen);
    finish();
  }

 private:
  // Each thread's share of a stage's items: the stage number's low 32 bits << 32 | the first
  // item left << 16 | the end of the items left, a cache line each.
  struct alignas(64) Share {
    std::atomic<u64> left{0};
  };
  static_assert(kMaxItems < 65536, "a share's bounds take 16 bits each");
  // A job out and the stage of it being drawn. Each word the threads write while they draw in
  // a cache line of its own, apart from what they only read.
  struct Lane {
    u64 job = 0;         // the job's number: jobs are numbered from 1 as they are handed out
    JobFn fn = nullptr;  // the stage's
    void* ctx = nullptr;
    u32 gen = 0;
    NextFn next = nullptr;  // the second stage, not handed out yet
    // The stage that draws pixels waits for the job before: the job's only stage (waiting), or
    // its second (next), its first drawn.
    bool after_first = false;
    JobStage waiting{nullptr, 0};
    // The stage: its number (serial_, 48 bits: never wraps) << 16 | its item count.
    alignas(64) std::atomic<u64> stage{0};
    Share shares[kMaxThreads];
    alignas(64) std::atomic<int> done{0};          // items of the stage counted drawn
    alignas(64) std::atomic<bool> complete{true};  // every stage of the job drawn
  };

  // Draws items until done() holds, polling and then sleeping while none is left.
  template <typename F>
  void wait(F&& done) {
    const u32 gen = g_ge_state_gen;
    const int in3d = g_ge_in3d;
    for (;;) {
      const int seen = stages_.word.load(std::memory_order_acquire);
      draw_items(0);
      if (done()) break;
      await(stages_, [&] { return done() || stages_.word.load(std::memory_order_acquire) != seen; });
    }
    g_ge_state_gen = gen;
    g_ge_in3d = in3d;
  }

  // Hands out the items of a stage of lane as the next stage number, in a share for each
  // thread (see JobStage), and wakes the workers.
  void publish(Lane& lane, const JobStage& stage) {
    const int items = stage.items;
    lane.fn = stage.fn;
    lane.done.store(0, std::memory_order_relaxed);
    ++serial_;
    const u64 number = (u64)(u32)serial_ << 32;
    for (int i = 0; i < count_; ++i) {
      const u64 first = stage.shares ? stage.shares[i] : (u64)((s64)i * items / count_);
      const u64 end = stage.shares ? stage.shares[i + 1] : (u64)((s64)(i + 1) * items / count_);
      lane.shares[i].left.store(number | first << 16 | end, std::memory_order_relaxed);
    }
    lane.stage.store(serial_ << 16 | (u64)items, std::memory_order_release);
    epoch_.word.store((int)serial_, std::memory_order_seq_cst);
    epoch_.wake(items);  // as many workers as there are items at most
  }

  // Called by the thread that drew the last item of a stage of lane: hands out the job's second
  // stage, unless the job before is still out (the second stage then waits for it), or marks
  // the job drawn and hands out the second stage of the job after when it waits; wakes the
  // calling thread when it waits.
  void stage_drawn(Lane& lane) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Lane& other = lanes_[&lane == &lanes_[0]];
      const bool before_out = other.job + 1 == lane.job && !other.complete.load(std::memory_order_relaxed);
      if (lane.next && before_out) {
        lane.after_first = true;  // handed out when the job before is drawn
      } else if (!hand_out_next(lane)) {
        lane.complete.store(true, std::memory_order_release);
        if (other.job == lane.job + 1) {
          // The job after takes the lead, its second stage handed out if it waits for this one.
          first_.store((int)(&other - lanes_), std::memory_order_relaxed);
          if (other.after_first && !hand_out_next(other)) other.complete.store(true, std::memory_order_release);
        }
      }
    }
    stages_.word.fetch_add(1, std::memory_order_seq_cst);
    stages_.wake();
  }

  // Hands out lane's stage that waits, or its second stage when it has one: false when it has
  // none (or it has no items).
  bool hand_out_next(Lane& lane) {
    lane.after_first = false;
    if (lane.waiting.items > 0) {
      const JobStage stage = lane.waiting;
      lane.waiting.items = 0;
      publish(lane, stage);
      return true;
    }
    if (!lane.next) return false;
    const NextFn next = lane.next;
    lane.next = nullptr;
    const JobStage stage = next(lane.ctx);
    if (stage.items <= 0) return false;
    publish(lane, stage);
    return true;
  }

  // An item of share s of stage number (its low 32 bits) of a lane taken, from the front (its
  // owner) or from the back (another thread); -1 when none is left, or the share is another
  // stage's (this thread comes late).
  static int take(Lane& lane, int s, u32 number, bool front) {
    std::atomic<u64>& left = lane.shares[s].left;
    u64 seen = left.load(std::memory_order_acquire);
    for (;;) {
      const u32 first = (u32)(seen >> 16) & 0xFFFF, end = (u32)seen & 0xFFFF;
      if ((u32)(seen >> 32) != number || first >= end) return -1;
      const u64 rest = front ? seen + (1u << 16) : seen - 1;
      if (left.compare_exchange_weak(seen, rest, std::memory_order_acq_rel, std::memory_order_acquire))
        return front ? (int)first : (int)end - 1;
    }
  }

  // Draws items of the stages out until none is left, each in its job's generation, as thread
  // index (0 the calling one): the first job's, then the second's; false when it drew none.
  // Each thread takes the items of its own share (the index-th, see JobStage) from the front,
  // then what is left of the others' from their backs, the share before its own first: a
  // stage's tiles are shared out in screen order, so from one frame to the next a thread draws
  // about the same tiles, whose pixels stay in its core's cache, and the threads meet only at
  // the ends of their shares. A thread reads and writes only the word of the share it takes from,
  // not a word per item. It counts the items it drew into the stage's count once, when it finds
  // none left, rather than one by one: every thread draws into that one word, and each count
  // waits for the line another core wrote last. The thread whose count completes the stage
  // drew its last item.
  bool draw_items(int index) {
    const int first = first_.load(std::memory_order_relaxed);
    bool any = false;
    for (int l = 0; l < 2; ++l) {
      Lane& lane = lanes_[first ^ l];
      const u64 stage = lane.stage.load(std::memory_order_acquire);
      const u32 number = (u32)(stage >> 16);
      const int items = (int)(stage & 0xFFFF);
      int drew = 0;
      for (int k = 0; k < count_; ++k) {
        const int s = (index - k + count_) % count_;
        for (int i; (i = take(lane, s, number, k == 0)) >= 0; ++drew) {
          g_ge_state_gen = lane.gen;
          lane.fn(lane.ctx, i, index);
        }
      }
      // Every item is taken now, each by one thread, which counts it once it is drawn.
      if (drew && lane.done.fetch_add(drew, std::memory_order_acq_rel) + drew == items) stage_drawn(lane);
      any |= drew > 0;
    }
    return any;
  }

  void loop(int index, int epoch) {
    for (;;) {
      const int last = epoch;
      // A worker that finds a stage's items taken polls for what comes next before it sleeps:
      // the job's next stage, which the thread drawing the stage's last item hands out a few
      // microseconds later, or the next job, which often comes within the poll when the jobs
      // are small (a queue ended by its state records). A sleep and the wake-up after it cost
      // the two threads more than the bounded poll. Once the drawing has come to an end
      // (rest), nothing is coming soon: it sleeps at once.
      const u32 resting = rest_.load(std::memory_order_acquire);
      await(
          epoch_, [&] { return (epoch = epoch_.word.load(std::memory_order_acquire)) != last; },
          [&] { return rest_.load(std::memory_order_relaxed) != resting; });
      if (stopping_.load(std::memory_order_acquire)) return;
      busy_.word.fetch_add(1, std::memory_order_acq_rel);
      if (draw_items(index)) {
        // What it counted before stays in its slot beside what it counted now.
        GeCounterSet& slot = slots_[(size_t)index];
        if (drew_[(size_t)index]) ge_counters_add(slot);
        ge_counters_take(slot);
        drew_[(size_t)index] = 1;
      }
      if (busy_.word.fetch_sub(1, std::memory_order_seq_cst) == 1) busy_.wake();
    }
  }

  void stop() {
    if (!threads_.empty()) {
      stopping_.store(true, std::memory_order_release);
      epoch_.word.store((int)++serial_, std::memory_order_seq_cst);
      epoch_.wake();
      for (std::thread& t : threads_) t.join();
      threads_.clear();
      stopping_.store(false, std::memory_order_relaxed);
    }
    count_ = 1;
  }

  std::vector<std::thread> threads_;
  std::vector<GeCounterSet> slots_;  // each worker's counters since the jobs were finished ...
  std::vector<u8> drew_;             // ... when it drew an item of them
  // The low 32 bits of the last stage number handed out (and of the stop's): what the workers
  // sleep on.
  Signal epoch_;
  u64 serial_ = 0;  // written by the thread handing out a stage, under mutex_
  Lane lanes_[2];
  alignas(64) std::atomic<int> first_{0};  // the lane of the first job out
  Signal busy_;                            // workers inside a job
  Signal stages_;                          // +1 for every stage drawn
  alignas(64) std::atomic<bool> stopping_{false};
  std::atomic<u32> rest_{0};  // +1 for every rest()
  std::mutex mutex_;          // handing out stages and jobs
  // The calling thread's: the number of the job handed out last, and of the last it finished.
  u64 jobs_ = 0, finished_ = 0;
  int count_ = 1;
};

}  // namespace ge_workers
