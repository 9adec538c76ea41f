// Production runs of the real qrt35 program: batches that take their
// capcodes from the record's allocation, two of them at once on two
// simulated pagers sharing one record (a SQLite file, or the PostgreSQL
// server pg_virtualenv starts around this program), several ports in one
// run, and a record that cannot be had.
#include <set>
#include <sstream>

#include "codecs/Capcode.h"
#include "production/ProductionStore.h"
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


  // qrt35 started without waiting for it, its output in files of its own.
  pid_t Start(std::vector<std::string> args, const std::string& tag) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Path(tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, Path(tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), QRT35_BIN);
    std::vector<std::string> env = ChildEnvironment(dir);
    std::vector<char*> argv = CStrings(args), envp = CStrings(env);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, QRT35_BIN, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

}  // namespace
}  // namespace qrt::clitest
