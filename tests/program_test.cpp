// The program's pieces: the example network, the printers, the standard
// formatter's hold rule against text written directly, and the run's exits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "arith/overflow.hpp"
#include "bin/example_network.hpp"
#include "bin/formatter.hpp"
#include "bin/printers.hpp"
#include "bin/prnat.hpp"
#include "bin/run.hpp"

namespace pushrelabel {

namespace {

// A FILE* over memory; text() reads what has reached it so far.
class MemoryStream {
 public:
  // open_memstream keeps the addresses of data_ and size_ and stores the buffer's address and
  // length there, so the object must stay where it was built.
  MemoryStream() : file_(open_memstream(&data_, &size_)) {}
  // Copying is deleted because two objects holding the same pointers would close the stream and
  // free the buffer twice.
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream() {
    // The stream is closed before the buffer is freed, since closing can still write to the buffer
    // and update data_.
    std::fclose(file_);
    std::free(data_);
  }
  [[nodiscard]] std::FILE* file() const { return file_; }
  [[nodiscard]] std::string text() {
    // data_ and size_ are only current after a flush or close. This flushes the FILE alone; text
    // still held inside a Formatter does not show up here.
    std::fflush(file_);
    return {data_, size_};
  }

 private:
  // data_ and size_ stand before file_ because members are initialized in declaration order. Their
  // initializers must have run before open_memstream gets their addresses, or they could overwrite
  // what it stored.
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

TEST(ExampleNetwork, CapacityByRowThenColumn) {
  struct Case {
    Vertex from, to;
    Q expected;
  };
  const std::vector<Case> cases = {
      // the eight edges
      {0, 1, {15, 1}},
      {0, 3, {4, 1}},
      {1, 2, {12, 1}},
      {2, 3, {3, 1}},
      {2, 5, {7, 1}},
      {3, 4, {10, 1}},
      {4, 1, {5, 1}},
      {4, 5, {10, 1}},
      // reverses of edges
      {1, 0, q_zero},
      {3, 0, q_zero},
      {2, 1, q_zero},
      {1, 4, q_zero},
      {5, 4, q_zero},
      // cases inside a row without an edge
      {0, 0, q_zero},
      {0, 2, q_zero},
      {2, 4, q_zero},
      {4, 4, q_zero},
      // the sink's missing row, vertices beyond a row's cases, negatives
      {5, 0, q_zero},
      {5, 5, q_zero},
      {0, 6, q_zero},
      {2, 100, q_zero},
      {-1, 1, q_zero},
      {0, -1, q_zero},
      {6, 1, q_zero}};
  for (const Case& k : cases) {
    EXPECT_EQ(c(k.from, k.to), k.expected) << "c(" << k.from << ", " << k.to << ")";
  }
}

TEST(ExampleNetwork, Fn2IsCompleteAndItsBudgetIs288) {
  const ExampleNetwork g = build_sample_networks();
  EXPECT_EQ(g.nodes.to_list(), (std::vector<Vertex>{0, 1, 2, 3, 4, 5}));
  const std::vector<Edge> edges{{0, 1}, {0, 3}, {1, 2}, {2, 3}, {2, 5}, {3, 4}, {4, 1}, {4, 5}};
  EXPECT_EQ(g.edges.to_list(), edges);
  EXPECT_EQ(PRNat::source(g), 0);
  EXPECT_EQ(PRNat::sink(g), 5);
  // 8 edges times 6 vertices times 6 vertices gives 288.
  EXPECT_EQ(g.edges.size() * g.nodes.size() * g.nodes.size(), 288);
  Q out = q_zero;
  Q in = q_zero;
  // Adds up the capacities leaving the source and those entering the sink: 15 + 4 = 19 and 7 + 10
  // = 17. No flow through this network can therefore exceed 17.
  for (const Edge& e : edges) {
    if (e.from == 0) {
      out = qred(qplus(out, c(e.from, e.to)));
    }
    if (e.to == 5) {
      in = qred(qplus(in, c(e.from, e.to)));
    }
  }
  EXPECT_EQ(out, (Q{19, 1}));
  EXPECT_EQ(in, (Q{17, 1}));
}

// The formatter holds text until 78 characters are pending; the timing
// line is written to the stream directly, so it lands before held text and
// after released text.
TEST(Formatter, HoldRuleAgainstTextWrittenDirectly) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    // True when the pieces reach 78 characters, so that they are already in the stream when the
    // timing line is written.
    bool before_timing_line;
  };
  // Only 76 characters, because the line break counts as the 77th. Putting "y" before the break
  // makes 78 and crosses the limit.
  const std::string line77(76, 'x');
  const std::vector<Case> cases = {
      {"77 characters are held", {line77, "\n"}, false},
      {"78 characters are handed on", {line77, "y", "\n"}, true},
      {"the last piece releases everything", {std::string(77, 'a'), "b"}, true},
      {"one line break is held", {"\n"}, false},
      {"a line longer than the margin is whole", {std::string(200, 'z'), "\n"}, true},
      {"nothing written", {}, false},
  };
  for (const Case& k : cases) {
    MemoryStream out;
    Formatter f(out.file());
    std::string text;
    for (const std::string& p : k.pieces) {
      f.write(p);
      text += p;
    }
    // Closing the box must not release held text: the 77-character case still expects holding() to
    // be true afterwards.
    f.close_box();
    EXPECT_EQ(f.holding(), !k.before_timing_line) << k.name;
    // Goes around the formatter, so its place in the output shows whether the text was released
    // before this point or only by the flush below.
    std::fputs("T\n", out.file());
    ASSERT_TRUE(f.flush()) << k.name;
    EXPECT_EQ(out.text(), k.before_timing_line ? text + "T\n" : "T\n" + text) << k.name;
    // A flush starts over: the formatter holds again.
    EXPECT_TRUE(f.holding()) << k.name;
  }
}

TEST(Formatter, OnceReleasedEveryPieceGoesOutAsWritten) {
  MemoryStream out;
  Formatter f(out.file());
  // 80 characters exceed the limit in a single piece, so they reach the stream without a call to
  // flush.
  f.write(std::string(80, 'a'));
  EXPECT_EQ(out.text().size(), 80U);
  f.write("b");
  // Landing between "b" and "c" shows that after the release even one-character pieces go straight
  // to the stream, in the order of the calls.
  std::fputs("T", out.file());
  f.write("c");
  EXPECT_EQ(out.text(), std::string(80, 'a') + "bTc");
}

// Three empty maps with the defaults zero, zero and 0. The tests pass the same default again to
// each replace and remove.
struct Maps {
  EdgeMap::map_type flows = EdgeMap::empty(q_zero);
  ExcessMap::map_type excesses = ExcessMap::empty(q_zero);
  VertexMap::map_type labels = VertexMap::empty(0);
  [[nodiscard]] PRNat::Result result() const { return {flows, excesses, labels}; }
};

// Prints r through a fresh formatter and returns the whole text. If held is given, it receives
// whether the text was still being held once printing ended.
std::string printed(const std::optional<PRNat::Result>& r, bool* held = nullptr) {
  MemoryStream out;
  Formatter f(out.file());
  pp_formatter(f, r);
  // Has to be read before the flush, because a flush puts the formatter back to holding and the
  // answer would then be true for long texts too.
  if (held != nullptr) {
    *held = f.holding();
  }
  // Without this flush a short result, such as the single line break for an empty one, would still
  // sit in the formatter and be missing from the returned text.
  EXPECT_TRUE(f.flush());
  return out.text();
}

TEST(Printers, ResultText) {
  Maps small;
  small.flows = EdgeMap::replace(q_zero, Edge{0, 1}, Q{10, 1}, small.flows);
  small.excesses = ExcessMap::replace(q_zero, 0, Q{-10, 1}, small.excesses);
  small.excesses = ExcessMap::replace(q_zero, 1, Q{10, 1}, small.excesses);
  small.labels = VertexMap::replace(0, 0, 2, small.labels);

  Maps as_stored;  // values print as stored, defaults included, in walk order
  // Deliberately not in lowest terms: the expected text shows (2, 4), not (1, 2), so the printer
  // must not reduce.
  as_stored.flows = EdgeMap::replace(q_zero, Edge{4, 5}, Q{2, 4}, as_stored.flows);
  // Removing an edge that was not stored still leaves a line for it in the expected text, showing
  // the default (0, 1).
  as_stored.flows = EdgeMap::remove(q_zero, Edge{0, 1}, as_stored.flows);
  as_stored.labels = VertexMap::replace(0, 1, -3, as_stored.labels);
  // Vertex 1 is stored before vertex 0, yet the expected text lists 0 first: the output follows
  // the map's walk, not the order of insertion.
  as_stored.labels = VertexMap::replace(0, 0, 7, as_stored.labels);

  struct Case {
    const char* name;
    std::optional<PRNat::Result> result;
    std::string text;
    bool held;
  };
  const std::vector<Case> cases = {
      {"empty result", std::nullopt, "\n", true},
      {"three empty maps", Maps{}.result(), "\n\n\n", true},
      {"small result", small.result(),
       "Edge: (0, 1), flow: (10, 1)\n\nVertex: 0, excess: (-10, 1)\nVertex: 1, excess: (10, "
       "1)\n\nVertex: 0, label: 2\n\n",
       false},
      {"values as stored", as_stored.result(),
       "Edge: (4, 5), flow: (2, 4)\nEdge: (0, 1), flow: (0, 1)\n\n\nVertex: 0, label: "
       "7\nVertex: 1, label: -3\n\n",
       false},
  };
  for (const Case& k : cases) {
    bool held = false;
    EXPECT_EQ(printed(k.result, &held), k.text) << k.name;
    EXPECT_EQ(held, k.held) << k.name;
  }
  // 106 characters are past the formatter's limit of 78, which is why this case expects held to be
  // false.
  EXPECT_EQ(cases[2].text.size(), 106U);
}

TEST(Run, PrintedRunOfTheExampleNetworkIsTheExpectedText) {
  MemoryStream out;
  Formatter f(out.file());
  program::info(f, build_sample_networks());
  // The text is longer than 78 characters, so it has been released already and can be read below
  // without flushing the formatter.
  EXPECT_FALSE(f.holding());
  const std::string text = out.text();
  EXPECT_EQ(text.size(), 453U);
  EXPECT_EQ(text.substr(0, 27), "Edge: (4, 5), flow: (7, 1)\n");
  EXPECT_EQ(text.substr(text.size() - 21), "Vertex: 1, label: 7\n\n");
}

// "Ajakulu: " digits "." six digits "ms\n".
bool is_timing_line(const std::string& s) {
  const std::string lead = "Ajakulu: ";
  const std::string tail = "ms\n";
  // The 8 is the shortest number allowed: one digit, the point and six decimals. Checking the
  // length first also keeps the subtraction of tail.size() from wrapping around on a short string.
  if (s.size() < lead.size() + 8 + tail.size() || s.compare(0, lead.size(), lead) != 0 ||
      s.compare(s.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  const std::string number = s.substr(lead.size(), s.size() - lead.size() - tail.size());
  const std::size_t point = number.find('.');
  // Rejects an empty string as well as any other character, so a sign fails: "-0.500000" is not
  // accepted as a number here.
  const auto digits = [](const std::string& d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string::npos;
  };
  // The missing point is ruled out first, since the later positions are computed from it. For
  // "0.25" the count is 4 - 1 - 1 = 2 decimals, not 6, and the line is refused.
  return point != std::string::npos && digits(number.substr(0, point)) &&
         number.size() - point - 1 == 6 && digits(number.substr(point + 1));
}

TEST(Run, TimingLineNumberIsFixedPointWithSixDecimals) {
  struct Case {
    double ms;
    const char* line;
  };
  // The two tiny values lie on either side of half a unit in the sixth decimal: 0.0000004 rounds
  // down to zero and 0.0000006 up to 0.000001. The large one must appear without an exponent.
  const std::vector<Case> cases = {{0.0, "Ajakulu: 0.000000ms\n"},
                                   {0.25, "Ajakulu: 0.250000ms\n"},
                                   {0.0000004, "Ajakulu: 0.000000ms\n"},
                                   {0.0000006, "Ajakulu: 0.000001ms\n"},
                                   {1234567.5, "Ajakulu: 1234567.500000ms\n"},
                                   {-0.5, "Ajakulu: -0.500000ms\n"}};
  for (const Case& k : cases) {
    MemoryStream out;
    program::write_timing_line(out.file(), k.ms);
    EXPECT_EQ(out.text(), k.line) << k.ms;
  }
}

TEST(Run, TimingLineIsMillisecondsWithSixDecimals) {
  EXPECT_TRUE(is_timing_line("Ajakulu: 0.250000ms\n"));
  EXPECT_FALSE(is_timing_line("Ajakulu: .250000ms\n"));
  EXPECT_FALSE(is_timing_line("Ajakulu: 0.25ms\n"));
  MemoryStream out;
  int calls = 0;
  // The function adds its argument to calls, so a total of 1 shows both that the argument 1 was
  // passed on and that the function ran once.
  program::time(
      out.file(), [&calls](int x) { return calls += x; }, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(is_timing_line(out.text())) << out.text();
  const double t0 = program::cpu_time();
  EXPECT_GE(t0, 0.0);
  // Equal readings are accepted, because the clock may not advance between two close calls.
  EXPECT_GE(program::cpu_time(), t0);
}

// Capacities whose denominators multiply beyond 64 bits.
struct OverflowingCapacity {
  // Edge (0, 1) gets denominator 2^40 + 1 and edge (1, 2) gets 2^40 + 2. Their product is above
  // 2^80, far beyond a 64-bit integer, although each value fits by itself.
  Q operator()(Vertex from, Vertex to) const {
    return from == 0 ? Q{1, (std::int64_t{1} << 40) + 1} : Q{1, (std::int64_t{1} << 40) + to};
  }
};

TEST(Run, GuardedEndsTheProcessWay) {
  struct Case {
    const char* name;
    std::function<void(Formatter&)> body;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {"normal end flushes the held text", [](Formatter& f) { f.write("held"); }, 0, "held", ""},
      {"an overflow in a run",
       [](Formatter& f) {
         // Short enough to be held when the overflow is thrown. Finding it in the output shows
         // that guarded flushes the formatter on the failing path too.
         f.write("pending");
         const Network<VertexSetOrd, EdgeSetOrd, OverflowingCapacity> g{
             VertexSetOrd::of_list(std::vector<Vertex>{0, 1, 2}),
             EdgeSetOrd::of_list(std::vector<Edge>{{0, 1}, {1, 2}}),
             {},
             0,
             2};
         (void)PRNat::gpr(g);
       },
       2, "pending", "Fatal error: exception integer overflow in qminus\n"},
      {"any other exception", [](Formatter&) { throw std::runtime_error("out of cheese"); }, 2, "",
       "Fatal error: exception out of cheese\n"},
  };
  for (const Case& k : cases) {
    MemoryStream out;
    MemoryStream err;
    Formatter f(out.file());
    Formatter ef(err.file());
    const int status = program::guarded(out.file(), err.file(), f, ef, [&] { k.body(f); });
    EXPECT_EQ(status, k.status) << k.name;
    EXPECT_EQ(out.text(), k.out) << k.name;
    EXPECT_EQ(err.text(), k.err) << k.name;
  }
}

// How a child process ended: its exit status (128 + the signal when one
// ended it, as a shell reports it) and what it wrote to its two streams.
struct Ending {
  int status;
  std::string out, err;
};

std::string contents(std::FILE* f) {
  std::string text;
  // After the fork both processes share one file position, which the child's writes have moved to
  // the end, so reading has to go back to the start.
  std::rewind(f);
  // ch is an int so that EOF stays distinct from every byte value.
  for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) {
    text += static_cast<char>(ch);
  }
  // Closing also removes the temporary file, so contents can be called once per stream.
  std::fclose(f);
  return text;
}

// Runs body(out, err) in a child process over two files and ends the child
// with the status that body gives.
Ending in_child(const std::function<int(std::FILE*, std::FILE*)>& body) {
  // Real files are needed here: what a child writes to a memory stream stays in its own copy of
  // the memory.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // Empties the parent's output buffers first; otherwise the child would inherit pending text and
  // could write it a second time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // _Exit skips the exit handlers and static destructors inherited from the test process. It
    // need not flush open streams, so body has to flush what it wrote.
    std::_Exit(body(out, err));
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // A child ended by SIGABRT, signal 6, would give 134, which keeps a plain abort apart from the
  // status 2 the test below expects.
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return {status, contents(out), contents(err)};
}

// Where no exception can reach guarded's handlers, std::terminate ends the run: a terminate
// without an active exception is what the runtime does when it cannot allocate the exception
// object, the first throw under exhausted memory. The process still ends the fatal way.
TEST(Run, TerminateInGuardedEndsTheFatalWay) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string err;
  };
  // An exception leaving the noexcept lambda calls std::terminate while it is still active, so a
  // handler can look at it and report its message.
  const auto escape = [](const std::function<void()>& thrower) {
    [&thrower]() noexcept { thrower(); }();
  };
  const std::vector<Case> cases = {
      {"no active exception", [] { std::terminate(); },
       "Fatal error: exception terminate called without an active exception\n"},
      {"an exception escapes where none may",
       [&] { escape([] { throw std::runtime_error("out of cheese"); }); },
       "Fatal error: exception out of cheese\n"},
      {"something that is no exception escapes", [&] { escape([] { throw 42; }); },
       "Fatal error: exception unknown\n"},
      {"after an inner guarded run has ended, the outer one reports",
       [] {
         // The inner run has its own streams, so a report sent to them by mistake would be missing
         // from the outer error text checked below.
         MemoryStream inner_out;
         MemoryStream inner_err;
         Formatter f(inner_out.file());
         Formatter ef(inner_err.file());
         (void)program::guarded(inner_out.file(), inner_err.file(), f, ef, [] {});
         std::terminate();
       },
       "Fatal error: exception terminate called without an active exception\n"},
  };
  for (const Case& k : cases) {
    const Ending e = in_child([&k](std::FILE* out, std::FILE* err) {
      Formatter f(out);
      Formatter ef(err);
      return program::guarded(out, err, f, ef, [&] {
        // Still held when the body terminates, so the handler itself must flush it: the stack is
        // not unwound back to guarded's normal end.
        f.write("pending");
        k.body();
      });
    });
    EXPECT_EQ(e.status, 2) << k.name;
    EXPECT_EQ(e.out, "pending") << k.name;
    EXPECT_EQ(e.err, k.err) << k.name;
  }
}

// Outside guarded the terminate handler is the one that was there before.
TEST(Run, GuardedRestoresTheTerminateHandler) {
  const std::terminate_handler before = std::get_terminate();
  std::terminate_handler during = nullptr;
  MemoryStream out;
  MemoryStream err;
  Formatter f(out.file());
  Formatter ef(err.file());
  // The handler is captured while guarded is running the body. It must differ from the earlier one
  // there, and the earlier one must be back after the return.
  EXPECT_EQ(program::guarded(out.file(), err.file(), f, ef, [&] { during = std::get_terminate(); }),
            0);
  EXPECT_NE(during, before);
  EXPECT_EQ(std::get_terminate(), before);
}

}  // namespace

}  // namespace pushrelabel
