// Production runs of the real qrt35 program: batches that take their
// capcodes from the record's allocation, two of them at once on two
// simulated pagers sharing one record (a SQLite file, or the PostgreSQL
// server pg_virtualenv starts around this program), several ports in one
// run, a record that cannot be had, and runs stopped by signals.
#include <csignal>
#include <set>
#include <sstream>
#include <thread>

#include "codecs/Capcode.h"
#include "record/ProductionStore.h"
#include "tests/pg_rig.h"
#include "tests/test_cli_rig.h"

namespace qrt::clitest {
namespace {

enum class Backend { Sqlite, Postgres };

class CliProduction : public CliTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (GetParam() == Backend::Sqlite) {
      db = Path("line.sqlite");
      return;
    }
    QRT_REQUIRE_PG();
    schema = std::make_unique<test::PgSchema>();  // a record of its own: the tables go with the schema
    db = schema->Location();
  }
  void TearDown() override {
    schema.reset();
    CliTest::TearDown();
  }


  // qrt35 started without waiting for it, its output in files of its own;
  // stdin from `input` (a descriptor) or /dev/null.
  pid_t Start(std::vector<std::string> args, const std::string& tag, int input = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
      posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Path(tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, Path(tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), QRT35_BIN);
    std::vector<std::string> env = ChildEnvironment(dir, extraEnvironment);
    std::vector<char*> argv = CStrings(args), envp = CStrings(env);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, QRT35_BIN, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // True once `ready` holds, within 30 s.
  static bool WaitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 3000; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
      if (ready()) return true;
    return false;
  }
  // Its exit status; a run that has not ended within 30 s is killed and fails.
  int Wait(pid_t pid) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
      ADD_FAILURE() << "qrt35 did not end";
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Pagers held at their moment (QRT35_TEST_HOLD); `release` lets them go on.
  size_t Held(bool release = false) {
    size_t held = 0;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().rfind("held-", 0) == 0 && ++held && release) fs::remove(entry.path());
    return held;
  }
  // Sends `signal` to the run whose stderr is TAG.err, once its stop notice
  // has come: two pending signals of one kind would be taken as one.
  void Signal(pid_t pid, int signal, const std::string& tag) {
    const auto notices = [&] {
      const std::string err = Slurp(dir / (tag + ".err"));
      size_t n = 0;
      for (size_t at = 0; (at = err.find("qrt35: stopping", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    const size_t before = notices();
    ::kill(pid, signal);
    EXPECT_TRUE(WaitFor([&] { return notices() > before; })) << "no notice of signal " << signal;
  }
  nlohmann::json Log(std::vector<std::string> filter = {}) {
    filter.insert(filter.begin(), {"--db", db, "log", "--json"});
    const RunResult r = Run(filter);
    EXPECT_EQ(r.code, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }

  std::string db;
  std::unique_ptr<test::PgSchema> schema;
};

// Two production runs at once, each on its own simulated pager, one record:
// never one capcode twice, all from the range, every pager recorded.
TEST_P(CliProduction, TwoConcurrentBatchesNeverShareACapcode) {
  MakeTable("a.tbl", {"--capcode", "1=1"});
  std::vector<pid_t> runs;
  for (const char* station : {"a", "b"})
    runs.push_back(Start({"--db", db, "--port", std::string("sim:") + Path(std::string(station) + ".bin"), "write",
                          Path("a.tbl"), "--count", "20", "--allocate", "1=1000-1099"},
                         station));
  for (pid_t pid : runs) EXPECT_EQ(Wait(pid), 0) << Slurp(dir / "a.err") << Slurp(dir / "b.err");

  std::set<uint32_t> capcodes;
  const nlohmann::json records = Log();
  ASSERT_EQ(records.size(), 40u);
  for (const nlohmann::json& r : records) {
    EXPECT_EQ(r["operation"], "write");
    EXPECT_EQ(r["outcome"], "ok");
    const uint32_t capcode = r["capcodes"][0]["capcode"];
    EXPECT_TRUE(capcode >= 1000 && capcode <= 1099) << capcode;
    EXPECT_TRUE(capcodes.insert(capcode).second) << capcode << " went into two pagers";
  }
  // The last pager of each run holds what its record says.
  for (const char* station : {"a", "b"}) {
    const Image pager = ImageOf(Slurp(dir / (std::string(station) + ".bin")));
    EXPECT_TRUE(capcodes.count(DecodeCapcode(pager, 0))) << station;
  }
}

// A pager verified while the record refuses its record: the run exits 1
// naming the pager and its capcode, the record waits in the station's
// journal (log says so), and the next command that reaches the record
// stores it, once; its capcode goes to no other pager. A station's
// reservation is seen by a write with the image's own capcodes, and a
// capcode in doubt is released only with a reason.
TEST_P(CliProduction, EveryPagerIsRecordedOnceAndNoCapcodeTwice) {
  MakeTable("a.tbl");
  const std::vector<std::string> allocating = {"--db", db, "--port", "sim", "--sim-image", sim, "write",
                                               Path("a.tbl"), "--allocate", "1=1700000-1700099"};
  const RunResult first = Run(allocating);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(Lines(first.err).at(0).rfind("Record: ", 0), 0u) << first.err;
  if (GetParam() == Backend::Sqlite) {
    EXPECT_EQ(Lines(first.err).at(1), "New production record: " + db);
  }
  test::RefuseRecords(db, true);
  const RunResult unrecorded = Run(allocating);
  EXPECT_EQ(unrecorded.code, 1);
  EXPECT_EQ(unrecorded.out, "pager 1: not recorded: Cap #1 1700001\n");
  EXPECT_NE(unrecorded.err.find("Its capcode 1700001 stays held"), std::string::npos) << unrecorded.err;
  const RunResult waiting = Run({"--db", db, "log"});
  EXPECT_NE(waiting.err.find("1 record waits in this station's journal"), std::string::npos) << waiting.err;
  test::RefuseRecords(db, false);

  const RunResult replayed = Run({"--db", db, "--port", "sim", "--sim-image", sim, "read", Path("b.tbl")});
  EXPECT_EQ(replayed.code, 0) << replayed.err;
  EXPECT_NE(replayed.err.find("Stored 1 record from this station's journal"), std::string::npos) << replayed.err;
  const nlohmann::json written = Log({"--capcode", "1700001", "--outcome", "ok"});
  ASSERT_EQ(written.size(), 2u) << written;  // the write, once, and the read
  EXPECT_EQ(written[1]["operation"], "write");

  // Another station's reservation is seen by a write of that capcode by hand.
  production::StoreOptions options;
  options.station = "line-a";
  options.journalFolder = Path("line-a-journal");
  auto line = production::ProductionStore::Open(db, options);
  ASSERT_TRUE(line.ok()) << line.error;
  const auto reserved = line.value->Reserve({{1, 1700000, 1700099}});
  ASSERT_EQ(reserved.value.capcodes.at(0).capcode, 1700002u) << "1700001 was not given again";
  MakeTable("c.tbl", {"--capcode", "1=1700002"});
  const RunResult reservedByHand = Run({"--db", db, "--port", "sim", "--sim-image", sim, "write", Path("c.tbl")});
  EXPECT_EQ(reservedByHand.code, 0) << reservedByHand.err;
  EXPECT_NE(reservedByHand.err.find("Capcode 1700002 is reserved for a pager being written at line-a since "),
            std::string::npos)
      << reservedByHand.err;

  // A capcode in doubt waits for a person's word, with a reason.
  const auto doubtful = line.value->Reserve({{1, 1700000, 1700099}});
  ASSERT_TRUE(line.value->Fail(doubtful.value, production::ProductionRecord{}, {}).ok());
  const RunResult listed = Run({"--db", db, "allocations"});
  EXPECT_NE(listed.out.find("1700003  capcode 1  in doubt  reserved at line-a"), std::string::npos) << listed.out;
  EXPECT_EQ(Run({"--db", db, "allocations", "release", "1700003"}).code, 2);
  const RunResult released =
      Run({"--db", db, "--station", "desk", "allocations", "release", "1700003", "--reason", "pager scrapped"});
  EXPECT_EQ(released.code, 0) << released.err;
  EXPECT_EQ(line.value->Reserve({{1, 1700000, 1700099}}).value.capcodes.at(0).capcode, 1700003u);
}

// Ctrl-C, SIGTERM and SIGHUP at each moment of a two-port batch, the child
// held there until its signals are in: every pager ends verified and
// recorded, or named as interrupted with its capcode in doubt unless the
// write never reached it; no capcode reaches two pagers across the runs.
TEST_P(CliProduction, SignalsLeaveEveryPagerOfATwoPortBatchAccountedFor) {
  MakeTable("a.tbl");
  struct Case {
    const char* moment;
    std::vector<int> signals;
    bool finished, reached;  // the pagers were verified; their capcode went in
  };
  std::vector<Case> cases = {{"read", {SIGINT}, true, true},          {"read", {SIGTERM, SIGTERM}, false, false},
                             {"write", {SIGINT, SIGINT}, false, true}, {"verify", {SIGTERM, SIGINT}, false, true},
                             {"commit", {SIGHUP, SIGINT}, true, true}};
  if (GetParam() == Backend::Postgres) cases = {cases[2]};
  std::set<uint32_t> taken;  // written or in doubt, by every run so far
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::string(c.moment) + ", signals: " + std::to_string(c.signals.size()));
    const std::vector<std::string> pagers = {Path(std::to_string(k) + "a.bin"), Path(std::to_string(k) + "b.bin")};
    extraEnvironment = {"QRT35_TEST_HOLD=" + std::string(c.moment) + ":" + dir.string()};
    const pid_t pid = Start({"--db", db, "--port", "sim:" + pagers[0], "--port", "sim:" + pagers[1], "write",
                             Path("a.tbl"), "--count", "4", "--allocate", "1=1700000-1700099"},
                            "run");
    ASSERT_TRUE(WaitFor([&] { return Held() == 2; })) << Slurp(dir / "run.err");
    for (int signal : c.signals) Signal(pid, signal, "run");
    Held(true);
    EXPECT_EQ(Wait(pid), c.signals[0] == SIGINT ? 130 : 143);
    const std::string out = Slurp(dir / "run.out"), err = Slurp(dir / "run.err");
    EXPECT_NE(err.find(c.finished ? "Stopped: 2 pagers written, next in the batch: pager 3 of 4, capcodes from the "
                                    "record's allocation"
                                  : "Stopped: 0 pagers written, next in the batch: pager 1 of 4"),
              std::string::npos)
        << err;
    std::set<uint32_t> doubt, thisRun;
    for (const nlohmann::json& a : nlohmann::json::parse(Run({"--db", db, "allocations", "--json"}).out))
      doubt.insert(a["capcode"].get<uint32_t>());
    const nlohmann::json records = Log();
    for (size_t i = 0; i < 2; ++i) {
      const nlohmann::json& r = records.at(i);
      const uint32_t capcode = r["capcodes"][0]["capcode"];
      EXPECT_EQ(r["outcome"], c.finished ? "ok" : "failed") << r;
      if (!c.finished) {
        EXPECT_EQ(r["message"], "Interrupted: the pager was not finished.");
        EXPECT_NE(err.find("pager " + std::to_string(i + 1) + " was interrupted and is not finished"),
                  std::string::npos) << err;
      }
      EXPECT_EQ(doubt.count(capcode), !c.finished && c.reached ? 1u : 0u) << capcode;
      if (!c.reached) continue;
      thisRun.insert(capcode);
      EXPECT_TRUE(taken.insert(capcode).second) << capcode << " reached two pagers";
    }
    // The pagers themselves: each holds its run's capcode, or was never written.
    for (const std::string& pager : pagers) {
      if (c.reached)
        EXPECT_EQ(thisRun.count(DecodeCapcode(ImageOf(Slurp(pager)), 0)), 1u) << out;
      else
        EXPECT_FALSE(fs::exists(pager)) << out;
    }
  }
}

// A stop never waits for Enter: Ctrl-C at the batch's prompt ends it at
// once, naming where it goes on. A read stopped between blocks saves
// nothing and is recorded as interrupted.
TEST_P(CliProduction, ThePromptAndAReadStopAtOnce) {
  MakeTable("a.tbl", {"--capcode", "1=5000"});
  int input[2];
  ASSERT_EQ(::pipe(input), 0);  // held open: the prompt would wait for ever
  const pid_t batch = Start({"--db", db, "--port", "sim:" + sim, "write", Path("a.tbl"), "--auto-increase", "1"},
                            "batch", input[0]);
  ::close(input[0]);
  ASSERT_TRUE(WaitFor([&] { return Slurp(dir / "batch.err").find("press Enter") != std::string::npos; }));
  Signal(batch, SIGINT, "batch");
  EXPECT_EQ(Wait(batch), 130);
  ::close(input[1]);
  EXPECT_NE(Slurp(dir / "batch.err").find("Stopped: 1 pager written, next in the batch: Cap #1 0005001"),
            std::string::npos) << Slurp(dir / "batch.err");

  extraEnvironment = {"QRT35_TEST_HOLD=read:" + dir.string()};
  const pid_t read = Start({"--db", db, "--port", "sim:" + sim, "read", Path("r.tbl")}, "read");
  ASSERT_TRUE(WaitFor([&] { return Held() == 1; }));
  Signal(read, SIGTERM, "read");
  Signal(read, SIGTERM, "read");
  Held(true);
  EXPECT_EQ(Wait(read), 143);
  EXPECT_FALSE(fs::exists(Path("r.tbl")));
  const nlohmann::json last = Log().at(0);
  EXPECT_EQ(last["operation"], "read");
  EXPECT_EQ(last["message"], "Interrupted: the pager was not finished.");
}

// One port's transfer throws in the middle of its pages, another's pager is
// refused before its capcode: each is recorded failed with its reason, the
// third port writes the rest, the run exits 1, and the next batch starts
// above every capcode any port took.
TEST_P(CliProduction, AFailingPortStaysItsOwnAndTheNextBatchStartsAboveAll) {
  MakeTable("a.tbl", {"--capcode", "1=5000"});
  Spill(Path("blank.bin"), std::string(2048, '\xff'));
  const std::string thrower = "sim:" + Path("t.bin");
  extraEnvironment = {"QRT35_TEST_HOLD=read:" + dir.string(), "QRT35_TEST_THROW=write:" + thrower};
  const pid_t pid = Start({"--db", db, "--port", thrower, "--port", "sim:" + Path("blank.bin"), "--port",
                           "sim:" + Path("ok.bin"), "write", Path("a.tbl"), "--count", "5", "--auto-increase", "1"},
                          "run");
  ASSERT_TRUE(WaitFor([&] { return Held() == 3; })) << "every port has its first pager";
  Held(true);
  EXPECT_EQ(Wait(pid), 1);
  const std::string out = Slurp(dir / "run.out"), err = Slurp(dir / "run.err");
  uint32_t highest = 0;
  int written = 0;
  for (const std::string& l : Lines(out)) {
    highest = std::max<uint32_t>(highest, std::stoul(l.substr(l.rfind(' ') + 1)));
    written += l.find(": failed: ") == std::string::npos;
  }
  EXPECT_EQ(written, 3) << out;
  EXPECT_NE(out.find("[" + thrower + "] pager "), std::string::npos) << out;
  const size_t next = err.find("Next in the batch: Cap #1 ");
  ASSERT_NE(next, std::string::npos) << err;
  EXPECT_GT(std::stoul(err.substr(next + 26, 7)), highest) << err;
  std::multiset<std::string> outcomes;
  for (const nlohmann::json& r : Log()) outcomes.insert(r["outcome"].get<std::string>() + " " + r["message"].get<std::string>().substr(0, 14));
  EXPECT_EQ(outcomes, (std::multiset<std::string>{"failed Internal error", "failed The pager hold", "ok Verify Success",
                                                  "ok Verify Success", "ok Verify Success"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, CliProduction, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return row.param == Backend::Sqlite ? "SQLite" : "PostgreSQL"; });

// Several boards at once in one run: the pagers of the batch go to whichever
// port is free, each line names its port, no capcode is written twice.
TEST_F(CliTest, SeveralPortsWriteOneBatchWithDistinctCapcodes) {
  MakeTable("a.tbl", {"--capcode", "1=5000", "--capcode", "2=9000", "--capcode-on", "2=on"});
  const RunResult r = Run({"--port", "sim:" + Path("p1.bin"), "--port", "sim:" + Path("p2.bin"), "--no-db", "write",
                           Path("a.tbl"), "--count", "6", "--auto-increase", "1,2"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::set<std::string> seen;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.rfind("[sim:" + Path("p1.bin") + "] pager ", 0) == 0 ||
                line.rfind("[sim:" + Path("p2.bin") + "] pager ", 0) == 0)
        << line;
    seen.insert(line.substr(line.find(": ") + 2));
  }
  EXPECT_EQ(seen.size(), 6u) << r.out;
  for (int k = 0; k < 6; ++k)
    EXPECT_TRUE(seen.count("Cap #1 " + CapcodeText(5000 + k) + ", Cap #2 " + CapcodeText(9000 + k))) << k << r.out;
  EXPECT_NE(r.err.find("Next in the batch: Cap #1 0005006, Cap #2 0009006"), std::string::npos) << r.err;
  EXPECT_NE(DecodeCapcode(ImageOf(Slurp(Path("p1.bin"))), 0), DecodeCapcode(ImageOf(Slurp(Path("p2.bin"))), 0));

  const RunResult open = RunSim({"write", Path("a.tbl"), "--port", "sim:" + Path("p1.bin")});
  EXPECT_EQ(open.code, 2) << "several ports need --count: " << open.err;
}

// A record that cannot be reached refuses the write before the pager is
// touched, naming it first; libpq's keyword form is a server, not a file; a
// password stays off the command line; an idle-codeword capcode typed in is
// warned of.
TEST_F(CliTest, UnreachableRecordRefusesTheWriteAndIdleCodewordsAreWarnedOf) {
  MakeTable("a.tbl");
  extraEnvironment = {"QRT35_DB=postgresql://line:s3cret@127.0.0.1:1/qrt35?connect_timeout=3"};
  const RunResult refused = RunSim({"write", Path("a.tbl")});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(Lines(refused.err).at(0), "Record: PostgreSQL 127.0.0.1:1/qrt35") << refused.err;
  EXPECT_EQ(refused.err.find("s3cret"), std::string::npos);
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(sim)) << "the pager was never touched";
  extraEnvironment.clear();
  const std::string keywords = "host=127.0.0.1 port=1 dbname=line connect_timeout=3";
  const RunResult server = RunSim({"--db", keywords, "write", Path("a.tbl")});
  EXPECT_EQ(Lines(server.err).at(0), "Record: PostgreSQL 127.0.0.1:1/line") << server.err;
  EXPECT_FALSE(fs::exists(keywords)) << "no local file of that name";
  const RunResult password = RunSim({"--db", "host=db password=s3cret", "write", Path("a.tbl")});
  EXPECT_EQ(password.code, 2);
  EXPECT_NE(password.err.find("~/.pgpass"), std::string::npos) << password.err;
  EXPECT_EQ(password.err.find("s3cret"), std::string::npos);

  const RunResult idle = Run({"set", Path("a.tbl"), "--capcode", "1=2007666"});
  EXPECT_EQ(idle.code, 0) << idle.err;
  EXPECT_NE(idle.err.find("Capcode 2007666 is one of the idle codeword's capcodes"), std::string::npos) << idle.err;
}

// A write that never reaches its pager, or cannot keep it, fails naming why
// and is recorded as failed; one pager named twice is refused before any.
TEST_F(CliTest, WritesThatNeverReachOrKeepTheirPagerFailAndAreRecorded) {
  MakeTable("a.tbl");
  fs::create_directories(Path("folder"));
  const std::string db = Path("line.sqlite");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sim:" + Path("folder"), "Cannot use the simulated pager file " + Path("folder") + ": Is a directory."},
      {"sim:" + Path("missing/p.bin"),
       "Cannot save the simulated pager file " + Path("missing/p.bin") + ": No such file or directory."},
      {"i2c:" + Path("i2c-9"), "The Board is not responding!"},
  };
  for (const auto& [port, says] : cases) {
    const RunResult r = Run({"--db", db, "--port", port, "write", Path("a.tbl")});
    EXPECT_EQ(r.code, 1) << port;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Verify Success!"), std::string::npos) << r.err;
  }
  const RunResult log = Run({"--db", db, "log", "--json"});
  const nlohmann::json records = nlohmann::json::parse(log.out);
  ASSERT_EQ(records.size(), cases.size()) << log.out;
  for (size_t i = 0; i < cases.size(); ++i) {
    const nlohmann::json& r = records[cases.size() - 1 - i];
    EXPECT_EQ(r["operation"], "write");
    EXPECT_EQ(r["outcome"], "failed");
    EXPECT_EQ(r["message"].get<std::string>().rfind(cases[i].second, 0), 0u) << r["message"];
  }
  const std::string other = "sim:" + (dir / "." / "p.bin").string();
  const RunResult twice =
      Run({"--no-db", "--port", "sim:" + Path("p.bin"), "--port", other, "write", Path("a.tbl"), "--count", "2"});
  EXPECT_EQ(twice.code, 2);
  EXPECT_NE(twice.err.find("--port sim:" + Path("p.bin") + " and --port " + other), std::string::npos) << twice.err;
  EXPECT_FALSE(fs::exists(Path("p.bin")));
}

// ------------------------------------------------------ continuous runs

// The operator of simulated boards with sockets (sim:DIR/): a pager goes in
// by renaming its file to DIR/pager.bin and out by moving it away.
class ContinuousRun : public CliProduction {
 protected:
  std::string Board(const std::string& name) {
    fs::create_directories(dir / name);
    return "sim:" + (dir / name).string() + "/";
  }
  fs::path Socket(const std::string& name) const { return dir / name / "pager.bin"; }
  // A factory-fresh pager, as `new` saves the start image.
  fs::path Fresh(const std::string& name) {
    if (!fs::exists(Path("fresh.bin"))) {
      EXPECT_EQ(Run({"new", Path("fresh.bin")}).code, 0);
    }
    fs::copy_file(Path("fresh.bin"), Path(name));
    return Path(name);
  }
  size_t Count(const std::string& tag, const std::string& text) {
    const std::string out = Slurp(dir / (tag + ".out"));
    size_t n = 0;
    for (size_t at = 0; (at = out.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
  }
  bool Says(const std::string& tag, const std::string& text, size_t times = 1) {
    return WaitFor([&] { return Count(tag, text) >= times; });
  }
};

// Two boards, one operator and no key: both boards kept busy, every pager
// its own capcode from the allocation and recorded, the count reached.
TEST_P(ContinuousRun, AScriptedOperatorKeepsTwoBoardsBusy) {
  MakeTable("a.tbl");
  const std::vector<std::string> boards = {Board("b1"), Board("b2")};
  const pid_t pid = Start({"--db", db, "--port", boards[0], "--port", boards[1], "write", Path("a.tbl"),
                           "--continuous", "--count", "6", "--allocate", "1=1000-1099"},
                          "run");
  int fresh = 0;
  std::vector<size_t> inserted(2, 0), removed(2, 0);
  int status = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (size_t b = 0; b < 2; ++b) {
      const fs::path socket = Socket("b" + std::to_string(b + 1));
      if (!fs::exists(socket) && Count("run", "[" + boards[b] + "] waiting for a pager") > inserted[b]) {
        fs::rename(Fresh("p" + std::to_string(++fresh) + ".bin"), socket);
        ++inserted[b];
      } else if (Count("run", "[" + boards[b] + "] remove the pager") > removed[b]) {
        fs::rename(socket, Path("out" + std::to_string(fresh) + "-" + std::to_string(b) + ".bin"));
        ++removed[b];
      }
    }
    return ::waitpid(pid, &status, WNOHANG) == pid;
  })) << Slurp(dir / "run.out");
  EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(dir / "run.err");
  for (const std::string& board : boards) EXPECT_GE(Count("run", "[" + board + "] pager "), 4u) << Slurp(dir / "run.out");
  EXPECT_EQ(Count("run", "Totals: 6 pagers, 0 failed"), 1u) << Slurp(dir / "run.out");
  std::set<uint32_t> capcodes;
  for (const nlohmann::json& r : Log()) {
    EXPECT_EQ(r["outcome"], "ok");
    EXPECT_TRUE(capcodes.insert(r["capcodes"][0]["capcode"].get<uint32_t>()).second) << r;
  }
  EXPECT_EQ(capcodes, (std::set<uint32_t>{1000, 1001, 1002, 1003, 1004, 1005}));
}

// A pager pulled during its write is recorded failed with its capcode in
// doubt, and the next pager gets another; one put back by mistake is
// named and not written; Ctrl-C finishes the pager in flight. Each run on
// one board: `script` plays the operator once the first pager is held
// during its write.
TEST_P(ContinuousRun, PulledPutBackAndStoppedPagers) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "the record's part is the same on either";
  MakeTable("a.tbl");
  extraEnvironment = {"QRT35_TEST_HOLD=write:" + dir.string()};
  const std::string board = Board("s");
  struct Case {
    const char* name;
    std::function<void(pid_t)> script;
    int count, code;
    const char* says;
    std::vector<std::string> outcomes;  // of the records, newest first
  };
  const std::vector<Case> cases = {
      {"pulled",
       [&](pid_t) {
         fs::rename(Socket("s"), Path("pulled.bin"));
         Held(true);
         ASSERT_TRUE(Says("pulled", "waiting for a pager", 2));
         fs::rename(Fresh("next.bin"), Socket("s"));
       },
       1, 1, "pager 1: FAILED: taken out during its write (Write error!); Cap #1 0001000 in doubt", {"ok", "failed"}},
      {"put back",
       [&](pid_t) {
         Held(true);
         ASSERT_TRUE(Says("put back", "remove the pager"));
         fs::rename(Socket("s"), Path("first.bin"));
         ASSERT_TRUE(Says("put back", "waiting for a pager", 2));
         const std::string before = Slurp(Path("first.bin"));
         fs::rename(Path("first.bin"), Socket("s"));
         ASSERT_TRUE(Says("put back", "remove the pager", 2));
         EXPECT_EQ(Slurp(Socket("s")), before) << "nothing written";
         fs::rename(Socket("s"), Path("first.bin"));
         ASSERT_TRUE(Says("put back", "waiting for a pager", 3));
         fs::rename(Fresh("second.bin"), Socket("s"));
       },
       2, 0, "pager 2: already programmed: Cap #1 0001000", {"ok", "ok"}},
      {"stopped",
       [&](pid_t pid) {
         Signal(pid, SIGINT, "stopped");
         Held(true);
       },
       2, 130, "pager 1: Cap #1 0001000", {"ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "s");
    fs::create_directories(dir / "s");
    for (const char* f : {"pulled.bin", "next.bin", "first.bin", "second.bin"}) fs::remove(Path(f));
    const std::string record = Path(std::string(c.name) + ".sqlite");
    db = GetParam() == Backend::Sqlite ? record : db;
    fs::rename(Fresh("in.bin"), Socket("s"));
    const pid_t pid = Start({"--db", db, "--port", board, "write", Path("a.tbl"), "--continuous", "--count",
                             std::to_string(c.count), "--allocate", "1=1000-1099"},
                            c.name);
    ASSERT_TRUE(WaitFor([&] { return Held() == 1; })) << Slurp(dir / (std::string(c.name) + ".err"));
    c.script(pid);
    EXPECT_EQ(Wait(pid), c.code) << Slurp(dir / (std::string(c.name) + ".out")) << "ERR" << Slurp(dir / (std::string(c.name) + ".err"));
    EXPECT_EQ(Count(c.name, c.says), 1u) << Slurp(dir / (std::string(c.name) + ".out"));
    const nlohmann::json records = Log();
    ASSERT_EQ(records.size(), c.outcomes.size()) << records;
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i]["outcome"], c.outcomes[i]) << records[i];
    std::set<uint32_t> doubt;
    for (const nlohmann::json& a : nlohmann::json::parse(Run({"--db", db, "allocations", "--json"}).out))
      doubt.insert(a["capcode"].get<uint32_t>());
    EXPECT_EQ(doubt, c.code == 1 ? std::set<uint32_t>{1000} : std::set<uint32_t>{}) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ContinuousRun, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return row.param == Backend::Sqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
}  // namespace qrt::clitest
