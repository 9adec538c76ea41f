// The production record and capcode allocation. The store tests run once per
// backend: SQLite on a file of their own, PostgreSQL on the throwaway server
// that pg_virtualenv starts around this program (ctest registers that run).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "editor/Capcode.h"
#include "image/Defaults.h"
#include "production/Location.h"
#include "production/LogFormat.h"
#include "production/ProductionStore.h"
#include "production/Schema.h"

namespace qrt::production {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using std::chrono::system_clock;

// A factory image as a write leaves it, with capcodes 1 and 2 switched on.
Image PagerImage(uint32_t cap1, uint32_t cap2 = 0) {
  Image image = BuildDefaultImage();
  StoreCapcode(image, 0, static_cast<int32_t>(cap1));
  StoreCapcode(image, 1, static_cast<int32_t>(cap2));
  image[CapcodeRecordAddress(0)] |= 1;
  image[CapcodeRecordAddress(1)] |= 1;
  image[addr::kWriteMarker] = 1;
  StoreChecksum(image);
  return image;
}

ProductionRecord Pager(Operation operation, Outcome outcome, const Image& image, const std::string& message) {
  ProductionRecord r;
  r.port = "sim";
  r.operation = operation;
  r.outcome = outcome;
  r.message = message;
  r.tablePath = "/lines/a/pager.tbl";
  r.durationMs = 3977;
  FillFromImage(r, image);
  return r;
}

// ------------------------------------------------------------ without a database

TEST(ProductionRanges, ParseOrRefuseWithTheirMessage) {
  const struct {
    const char* text;
    std::vector<std::array<uint32_t, 3>> ranges;  // slot, first, last
    const char* error;                            // a part of the message
  } cases[] = {
      {"1=1000-1019", {{1, 1000, 1019}}, ""},
      {" 2 = 0000007-0000009 ,1=2097150-2097151", {{1, 2097150, 2097151}, {2, 7, 9}}, ""},
      {"1=5-5", {{1, 5, 5}}, ""},
      {"", {}, "No capcode range"},
      {"1000-1019", {}, "written 1=FIRST-LAST"},
      {"3=1-2", {}, "Only capcode 1 and capcode 2"},
      {"1=20-10", {}, "first capcode is above the last"},
      {"1=2097151-2097152", {}, "from 0000000 to 2097151"},
      {"1=-5-10", {}, "from 0000000 to 2097151"},
      {"1=1e3-2000", {}, "from 0000000 to 2097151"},
      {"1=1-2,1=3-4", {}, "Capcode 1 has two ranges"},
      {"1=2007664-2007671", {}, "idle codeword"},
  };
  for (const auto& c : cases) {
    const RangesParse parsed = ParseCapcodeRanges(c.text);
    std::vector<std::array<uint32_t, 3>> got;
    for (const CapcodeRange& r : parsed.ranges) got.push_back({static_cast<uint32_t>(r.slot), r.first, r.last});
    EXPECT_EQ(got, c.ranges) << c.text;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.text << " gave: " << parsed.error;
    EXPECT_EQ(parsed.error.empty(), *c.error == '\0') << c.text;
  }
  // The dialog's two fields: checked as one text, capcode 2 never alone.
  const struct {
    const char* capcode1;
    const char* capcode2;
    size_t ranges;
    const char* error;
  } fields[] = {{"", " ", 0, ""},
                {" 1000-1019 ", "", 1, ""},
                {"1000-1019", "2000-2019", 2, ""},
                {"", "2000-2019", 0, "only together with capcode 1"},
                {"1019-1000", "", 0, "Capcode 1 range \"1019-1000\": the first capcode is above the last"},
                {"1000-1019", "2000", 0, "written 1=FIRST-LAST"}};
  for (const auto& f : fields) {
    const RangesParse parsed = ParseAllocationFields(f.capcode1, f.capcode2);
    EXPECT_EQ(parsed.ranges.size(), f.ranges) << f.capcode1 << "|" << f.capcode2;
    EXPECT_NE(parsed.error.find(f.error), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.empty(), *f.error == '\0') << f.capcode1 << "|" << f.capcode2;
  }
  EXPECT_EQ(AllocationText(ParseAllocationFields("1000-1019", "7-9").ranges),
            "capcode 1 0001000-0001019, capcode 2 0000007-0000009");

  for (uint32_t c : {2007663u, 2007672u}) EXPECT_FALSE(IsIdleCodewordCapcode(c)) << c;
  for (uint32_t c : {2007664u, 2007667u, 2007671u}) EXPECT_TRUE(IsIdleCodewordCapcode(c)) << c;
}

TEST(ProductionLocation, PasswordsNeverShowAndBackendsFollowTheText) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"postgresql://line:s3cret@db.example/qrt35", "postgresql://line:***@db.example/qrt35"},
      {"postgres://line:p@ss/w@db:5432/qrt35?sslmode=verify-full", "postgres://line:***@db:5432/qrt35?sslmode=verify-full"},
      {"postgresql://db/qrt35?user=line&password=s3cret&sslmode=require",
       "postgresql://db/qrt35?user=line&password=***&sslmode=require"},
      {"postgresql://line@db/qrt35?service=line", "postgresql://line@db/qrt35?service=line"},
      {"/var/lib/qrt35/line:a@b.sqlite", "/var/lib/qrt35/line:a@b.sqlite"},
  };
  for (const auto& c : cases) {
    const Location where = ResolveLocation(c.url);
    EXPECT_EQ(where.display, c.shown);
    EXPECT_EQ(where.backend, std::string_view(c.url).substr(0, 8) == "postgres" ? Backend::Postgres : Backend::Sqlite);
  }
  EXPECT_EQ(HidePasswords("password authentication failed (s3cret)", "postgresql://u:s3cret@h/d"),
            "password authentication failed (***)");
  // A URL is remembered only without a password; the refusal shows none.
  for (const auto& c : cases) {
    const std::string refusal = LocationToRememberError(c.url);
    EXPECT_EQ(refusal.empty(), std::string(c.url) == c.shown) << c.url;
    EXPECT_EQ(refusal.find("s3cret"), std::string::npos);
    if (!refusal.empty()) {
      EXPECT_NE(refusal.find("~/.pgpass"), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("pg_service.conf"), std::string::npos) << refusal;
    }
  }
  EXPECT_TRUE(LocationToRememberError("postgresql://line:@db/qrt35").empty()) << "an empty password is none";

  ::setenv("XDG_DATA_HOME", "/srv/station", 1);
  const Location local = ResolveLocation("");
  EXPECT_TRUE(local.defaultFile);
  EXPECT_EQ(local.target, "/srv/station/qrt35/production.sqlite");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ChooseLocation(std::string("a.sqlite"), "postgresql://x"), "a.sqlite");
  EXPECT_EQ(ChooseLocation(std::nullopt, "postgresql://x"), "postgresql://x");
  EXPECT_EQ(ChooseLocation(std::nullopt, nullptr), "");
}

TEST(ProductionRecordFields, ComeFromTheImageWithoutThePassword) {
  ProductionRecord r;
  FillFromImage(r, PagerImage(1234500, 2000));
  EXPECT_EQ(r.model, "QRT35");
  EXPECT_EQ(r.pcb, "V1.0");
  EXPECT_EQ(r.software, "V3.82");
  EXPECT_EQ(r.capcodes[0].capcode, 1234500u);
  EXPECT_TRUE(r.capcodes[0].enabled && r.capcodes[1].enabled);
  EXPECT_EQ(r.capcodes[1].capcode, 2000u);
  EXPECT_FALSE(r.capcodes[2].enabled);
  EXPECT_EQ(r.frequency, 1530000u);
  EXPECT_EQ(r.band, "130-180MHz");

  // The digest is SHA-256 itself, over the image with the password as zeros.
  EXPECT_EQ(ImageSha256(Image{}), "e5a00aa9991ac8a5ee3109844d84a55583bd20572ad3ffcd42792f3c36b183ad");
  Image other = PagerImage(1234500, 2000);
  StorePasswordDigits(other, "9876");
  EXPECT_EQ(ImageSha256(other), r.imageSha256);
  other[0x7FF] ^= 1;
  EXPECT_NE(ImageSha256(other), r.imageSha256);

  SetIdentification(r, std::string("\xFF\xFF\x00QRV2.0V1\x80  ", 14));
  EXPECT_EQ(r.model, "\xC3\xBF\xC3\xBF\xEF\xBF\xBDQR");  // ÿÿ, U+FFFD for the NUL
  EXPECT_EQ(r.pcb, "V2.0");
  EXPECT_EQ(r.software, "V1\xE2\x82\xAC");  // trailing blanks gone, 0x80 is the euro sign
}

TEST(ProductionLog, FiltersAndThreeFormats) {
  EXPECT_EQ(ParseLogFilter("0001234", "2026-02-28", "failed").filter.since, "2026-02-28T00:00:00.000Z");
  EXPECT_EQ(ParseUtcTime("2024-02-29 23:59:59Z"), "2024-02-29T23:59:59.000Z");
  for (const char* bad : {"2023-02-29", "2026-13-01", "2026-12-08T24:00", "2026-12-8", "yesterday"})
    EXPECT_FALSE(ParseUtcTime(bad)) << bad;
  EXPECT_NE(ParseLogFilter("2097152", {}, {}).error.find("0000000 to 2097151"), std::string::npos);
  EXPECT_NE(ParseLogFilter("+12", {}, {}).error, "");
  EXPECT_NE(ParseLogFilter({}, "today", {}).error.find("YYYY-MM-DD"), std::string::npos);
  EXPECT_NE(ParseLogFilter({}, {}, "good").error.find("ok or failed"), std::string::npos);

  ProductionRecord a = Pager(Operation::Batch, Outcome::Ok, PagerImage(1000, 2000), "Verify Success!");
  a.id = 7;
  a.time = "2026-12-08T14:03:21.042Z";
  a.station = "st\xC3\xA4tion-1";  // one character wider than its bytes suggest
  ProductionRecord b = Pager(Operation::Write, Outcome::Failed, PagerImage(1001), "Write error!\n\nsee \"log\", 2");
  b.id = 8;
  b.time = "2026-12-08T14:04:00.000Z";
  b.station = "s2";
  b.tablePath = "C:,\"odd\".tbl";

  const std::string text = FormatText({a, b});
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("1:0001000 2:0002000"), std::string::npos);
  EXPECT_NE(lines[2].find("Write error! see \"log\", 2"), std::string::npos);
  // Columns line up in characters: "OUTCOME" stands over "ok" and "failed".
  const auto column = [](const std::string& line, const char* word) {
    const size_t at = line.find(word);
    size_t chars = 0;
    for (size_t k = 0; k < at; ++k) chars += (static_cast<unsigned char>(line[k]) & 0xC0) != 0x80;
    return chars;
  };
  EXPECT_EQ(column(lines[0], "OUTCOME"), column(lines[1], " ok ") + 1);
  EXPECT_EQ(column(lines[0], "OUTCOME"), column(lines[2], "failed"));

  // The table the window shows: the text form's cells, sortable by their keys.
  EXPECT_EQ(LogRow(b)[kLogOutcome], "failed");
  EXPECT_EQ(LogRow(b)[kLogMessage], "Write error! see \"log\", 2");
  ProductionRecord quick = a, none = a;
  quick.durationMs = 950;  // before 3977 ms, though "950" comes after "3977" as text
  none.frequency.reset();
  EXPECT_LT(LogSortKey(quick, kLogDuration), LogSortKey(a, kLogDuration));
  EXPECT_LT(LogSortKey(none, kLogFrequency), LogSortKey(a, kLogFrequency));
  EXPECT_LT(LogSortKey(a, kLogTime), LogSortKey(b, kLogTime));
  EXPECT_EQ(LogSortKey(a, kLogStation), a.station);

  const auto json = nlohmann::json::parse(FormatJson({a, b}));
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["station"], a.station);
  EXPECT_EQ(json[0]["capcodes"][1]["capcode"], 2000);
  EXPECT_EQ(json[1]["outcome"], "failed");
  EXPECT_EQ(json[1]["message"], b.message);
  EXPECT_EQ(json[1]["image_sha256"], b.imageSha256);

  const std::string csv = FormatCsv({b});
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")).find("id,time_utc,station,port,operation,outcome,message"), 0u);
  EXPECT_NE(csv.find(",\"Write error!\n\nsee \"\"log\"\", 2\","), std::string::npos);
  EXPECT_NE(csv.find(",\"C:,\"\"odd\"\".tbl\","), std::string::npos);
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
}

TEST(ProductionOpen, UnreachableDatabasesSayWhichAndWhy) {
  char dir[] = "/tmp/qrt-production-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::ofstream(std::string(dir) + "/notes.sqlite") << "not a database, only notes\n";
  const struct {
    std::string location;
    std::vector<std::string> expected;
    std::string hidden;
  } cases[] = {
      {std::string(dir) + "/missing/production.sqlite", {dir, "/missing/production.sqlite", "does not exist"}, ""},
      {dir, {dir, "is a folder"}, ""},
      {std::string(dir) + "/notes.sqlite", {"notes.sqlite", "not a database"}, ""},
      // Port 1 on this machine: nothing listens there.
      {"postgresql://line:s3cret@127.0.0.1:1/qrt35?connect_timeout=3",
       {"postgresql://line:***@127.0.0.1:1/qrt35", "refused"}, "s3cret"},
  };
  for (const auto& c : cases) {
    const auto opened = ProductionStore::Open(c.location);
    EXPECT_FALSE(opened.value) << c.location;
    EXPECT_EQ(opened.error.find("Could not open the production record "), 0u) << opened.error;
    for (const std::string& part : c.expected) EXPECT_NE(opened.error.find(part), std::string::npos) << opened.error;
    if (!c.hidden.empty()) {
      EXPECT_EQ(opened.error.find(c.hidden), std::string::npos) << opened.error;
    }
  }
  fs::remove_all(dir);
}

TEST(ProductionOpen, TheStationsOwnFileIsReadableByItsOwnerOnly) {
  char dir[] = "/tmp/qrt-production-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  ::setenv("XDG_DATA_HOME", dir, 1);
  const auto opened = ProductionStore::Open("");
  ::unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(opened.ok()) << opened.error;
  EXPECT_EQ(opened.value->Name(), std::string(dir) + "/qrt35/production.sqlite");
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(fs::path(dir) / "qrt35"), fs::perms::owner_all);
  for (const char* file : {"production.sqlite", "production.sqlite-wal"})
    EXPECT_EQ(mode(fs::path(dir) / "qrt35" / file), fs::perms::owner_read | fs::perms::owner_write) << file;
  fs::remove_all(dir);
}

// ------------------------------------------------------------ one body, two databases

class Store : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Sqlite) {
      char dir[] = "/tmp/qrt-production-XXXXXX";
      ASSERT_TRUE(mkdtemp(dir));
      dir_ = dir;
      location_ = dir_ + "/production.sqlite";
      return;
    }
    // The run ctest registers starts a server and names it in PGHOST and
    // friends; without one these tests fail rather than pass unseen.
    ASSERT_TRUE(std::getenv("PGHOST") || std::getenv("PGSERVICE"))
        << "no PostgreSQL server in the environment: run under pg_virtualenv";
    location_ = "postgresql://";
    auto db = OpenPostgres(location_);
    db->Run("DROP SCHEMA public CASCADE");
    db->Run("CREATE SCHEMA public");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::unique_ptr<ProductionStore> Open(StoreOptions options = {}) {
    if (options.station.empty()) options.station = "station-1";
    auto opened = ProductionStore::Open(location_, std::move(options));
    if (!opened.ok()) throw std::runtime_error(opened.error);
    return std::move(opened.value);
  }
  std::unique_ptr<SqlConnection> Raw() {
    return GetParam() == Backend::Sqlite ? OpenSqlite(location_) : OpenPostgres(location_);
  }

  std::string dir_, location_;
};

StoreOptions Options(const std::string& station, std::optional<system_clock::time_point> now = std::nullopt) {
  StoreOptions options;
  options.station = station;
  if (now) options.clock = [t = *now] { return t; };
  return options;
}

std::vector<uint32_t> Capcodes(const StoreResult<Reservation>& r) {
  std::vector<uint32_t> out;
  for (const ReservedCapcode& c : r.value.capcodes) out.push_back(c.capcode);
  return out;
}

TEST_P(Store, OlderRecordIsMigratedKeepingItsRecords) {
  {
    auto db = Raw();
    EXPECT_EQ(Migrate(*db, 1), 0);
    // Version 1 as an earlier program wrote it: a successful write of 3000
    // and a read that saw 3001, capcodes in their own table.
    for (const char* operation : {"write", "read"}) {
      const auto id = db->Run(
          "INSERT INTO records (time_utc, station, port, operation, outcome, message, model, pcb, software,"
          " frequency, band, image_sha256, table_path, backup_path, duration_ms) VALUES ('2026-01-05T08:00:00.000Z',"
          " 'old', 'ppdev', $1, 'ok', 'Verify Success!', 'QRT35', 'V1.0', 'V3.82', 1530000, '130-180MHz', '', '',"
          " '', 4000) RETURNING id",
          {std::string(operation)});
      db->Run("INSERT INTO record_capcodes (record_id, slot, capcode, enabled) VALUES ($1, 1, $2, 1)",
              {std::stoll(*id[0][0]), int64_t{*operation == 'w' ? 3000 : 3001}});
    }
  }
  auto store = Open();
  const auto records = store->Query({});
  ASSERT_EQ(records.value.size(), 2u) << records.error;
  EXPECT_EQ(records.value[1].operation, Operation::Write);
  EXPECT_EQ(records.value[1].capcodes[0].capcode, 3000u);
  EXPECT_EQ(*Raw()->Run("SELECT version FROM schema_version")[0][0], "2");
  // The earlier write holds its capcode; the read does not.
  EXPECT_EQ(Capcodes(store->Reserve({{1, 3000, 3009}})), std::vector<uint32_t>{3001});
  EXPECT_EQ(store->LastWriteOf(3000).value->station, "old");
  EXPECT_FALSE(store->LastWriteOf(3001).value);

  Raw()->Run("UPDATE schema_version SET version = 9");
  const auto newer = ProductionStore::Open(location_);
  EXPECT_NE(newer.error.find("newer version of the programmer"), std::string::npos) << newer.error;
}

TEST_P(Store, RecordsAReadABatchOfThreeAndAFailedWrite) {
  auto store = Open();
  const std::vector<CapcodeRange> ranges = ParseCapcodeRanges("1=1000-1099,2=2000-2099").ranges;
  std::vector<ProductionRecord> expected;

  expected.push_back(Pager(Operation::Read, Outcome::Ok, PagerImage(1000, 2000), "Read success!"));
  ASSERT_TRUE(store->Record(expected.back()).ok());
  for (int pager = 0; pager < 3; ++pager) {
    const auto reserved = store->Reserve(ranges);
    ASSERT_EQ(Capcodes(reserved), (std::vector<uint32_t>{1000u + pager, 2000u + pager})) << reserved.error;
    expected.push_back(Pager(Operation::Batch, Outcome::Ok, PagerImage(1000 + pager, 2000 + pager), "Verify Success!"));
    const auto committed = store->Commit(reserved.value, expected.back());
    ASSERT_TRUE(committed.ok()) << committed.error;
  }
  // A failed write gives its capcodes back: the next pager receives them.
  const auto failed = store->Reserve(ranges);
  ASSERT_EQ(Capcodes(failed), (std::vector<uint32_t>{1003, 2003}));
  expected.push_back(Pager(Operation::Batch, Outcome::Failed, PagerImage(1003, 2003), "Write error!"));
  ASSERT_TRUE(store->Release(failed.value, expected.back()).ok());
  EXPECT_EQ(Capcodes(store->Reserve(ranges)), (std::vector<uint32_t>{1003, 2003}));

  const auto all = store->Query({});
  ASSERT_EQ(all.value.size(), expected.size()) << all.error;
  for (size_t k = 0; k < expected.size(); ++k) {
    const ProductionRecord& got = all.value[expected.size() - 1 - k];  // newest first
    const ProductionRecord& want = expected[k];
    EXPECT_EQ(got.operation, want.operation) << k;
    EXPECT_EQ(got.outcome, want.outcome) << k;
    EXPECT_EQ(got.message, want.message) << k;
    EXPECT_EQ(got.capcodes[0].capcode, want.capcodes[0].capcode) << k;
    EXPECT_EQ(got.capcodes[1].capcode, want.capcodes[1].capcode) << k;
    EXPECT_EQ(got.capcodes[0].enabled, want.capcodes[0].enabled) << k;
    EXPECT_EQ(got.imageSha256, want.imageSha256) << k;
    EXPECT_EQ(std::tie(got.model, got.software, got.frequency, got.band, got.tablePath, got.durationMs),
              std::tie(want.model, want.software, want.frequency, want.band, want.tablePath, want.durationMs));
    EXPECT_EQ(got.station, "station-1");
    EXPECT_EQ(got.time.size(), 24u);
    if (k > 0) {
      EXPECT_GE(got.time, all.value[expected.size() - k].time);
    }
  }

  LogFilter filter;
  filter.capcode = 1001;
  EXPECT_EQ(store->Query(filter).value.size(), 1u);
  EXPECT_EQ(store->Query(filter).value.at(0).capcodes[0].capcode, 1001u);
  filter = {};
  filter.outcome = Outcome::Failed;
  EXPECT_EQ(store->Query(filter).value.size(), 1u);
  filter.since = "2999-01-01T00:00:00.000Z";
  EXPECT_EQ(store->Query(filter).value.size(), 0u);
  filter = {};
  filter.limit = 2;
  EXPECT_EQ(store->Query(filter).value.size(), 2u);

  const auto last = store->LastWriteOf(2002);
  ASSERT_TRUE(last.value) << last.error;
  EXPECT_EQ(last.value->recordId, all.value[1].id);
  EXPECT_EQ(AlreadyWrittenQuestion(2002, *last.value),
            "Capcode 0002002 was already written to a pager on " + all.value[1].time.substr(0, 10) + " " +
                all.value[1].time.substr(11, 5) + " UTC at station-1. Write it again?");
  EXPECT_FALSE(store->LastWriteOf(1003).value);  // the failed write holds nothing
}

TEST_P(Store, TwoProcessesNeverReceiveOneCapcode) {
  Open();  // the database exists before the stations start
  const auto station = [&](const std::string& name) {
    auto opened = ProductionStore::Open(location_, Options(name));
    if (!opened.ok()) return 1;
    for (int pager = 0; pager < 20; ++pager) {
      const auto reserved = opened.value->Reserve({{1, 5000, 5999}});
      if (!reserved.ok()) return 2;
      const auto image = PagerImage(reserved.value.capcodes[0].capcode);
      if (!opened.value->Commit(reserved.value, Pager(Operation::Batch, Outcome::Ok, image, "Verify Success!")).ok())
        return 3;
    }
    return 0;
  };
  std::vector<pid_t> children;
  for (const char* name : {"station-a", "station-b"}) {
    const pid_t pid = fork();
    if (pid == 0) _exit(station(name));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station ended with " << status;
  }
  auto shared = Open();
  const auto capcodesOf = [&] {
    std::set<uint32_t> capcodes;
    for (const ProductionRecord& r : shared->Query({}).value) capcodes.insert(r.capcodes[0].capcode);
    return capcodes;
  };
  const std::set<uint32_t> fromProcesses = capcodesOf();
  EXPECT_EQ(shared->Query({}).value.size(), 40u);
  EXPECT_EQ(fromProcesses.size(), 40u);
  EXPECT_TRUE(*fromProcesses.begin() >= 5000 && *fromProcesses.rbegin() <= 5999);

  // Threads of one program share one store the same way.
  std::atomic<int> refused{0};
  std::vector<std::thread> boards;
  for (int board = 0; board < 2; ++board)
    boards.emplace_back([&] {
      for (int pager = 0; pager < 5; ++pager) {
        const auto reserved = shared->Reserve({{1, 5000, 5999}});
        if (!reserved.ok() ||
            !shared->Commit(reserved.value, Pager(Operation::Batch, Outcome::Ok,
                                                  PagerImage(reserved.value.capcodes[0].capcode), "Verify Success!"))
                 .ok())
          ++refused;
      }
    });
  for (auto& t : boards) t.join();
  EXPECT_EQ(refused, 0);

  const auto records = shared->Query({});
  const std::set<uint32_t> capcodes = capcodesOf();
  std::set<std::string> stations;
  for (const ProductionRecord& r : records.value) stations.insert(r.station);
  EXPECT_EQ(records.value.size(), 50u) << records.error;
  EXPECT_EQ(capcodes.size(), 50u);
  EXPECT_EQ(*capcodes.begin(), 5000u);
  EXPECT_EQ(*capcodes.rbegin(), 5049u);  // lowest first: no gaps
  EXPECT_EQ(stations, (std::set<std::string>{"station-a", "station-b", "station-1"}));
}

TEST_P(Store, LeasesRunOutButCommittedCapcodesNever) {
  const auto t0 = system_clock::now();
  auto now = t0 + minutes(29);
  StoreOptions moving = Options("soon");
  moving.clock = [&now] { return now; };
  auto first = Open(Options("dies", t0));
  auto soon = Open(moving);
  const auto verified = [](uint32_t capcode) {
    return Pager(Operation::Batch, Outcome::Ok, PagerImage(capcode), "Verify Success!");
  };

  const auto dead = first->Reserve({{1, 700, 799}});
  EXPECT_EQ(Capcodes(dead), std::vector<uint32_t>{700});
  const auto next = soon->Reserve({{1, 700, 799}});  // 700's lease still holds
  EXPECT_EQ(Capcodes(next), std::vector<uint32_t>{701});
  ASSERT_TRUE(soon->Commit(next.value, verified(701)).ok());
  now = t0 + minutes(31);
  const auto taken = soon->Reserve({{1, 700, 799}});
  EXPECT_EQ(Capcodes(taken), std::vector<uint32_t>{700});
  ASSERT_TRUE(soon->Commit(taken.value, verified(700)).ok());

  // The station that was thought dead verifies after all: it is recorded and told.
  const auto late = first->Commit(dead.value, verified(700));
  EXPECT_GT(late.value, 0);
  EXPECT_NE(late.error.find("0000700 (now held by soon)"), std::string::npos) << late.error;
  LogFilter filter;
  filter.capcode = 700;
  EXPECT_EQ(first->Query(filter).value.size(), 2u);

  auto years = Open(Options("station-1", t0 + minutes(60 * 24 * 365)));
  EXPECT_EQ(Capcodes(years->Reserve({{1, 700, 799}})), std::vector<uint32_t>{702});
}

TEST_P(Store, IdleCodewordsAreSkippedAndAUsedUpRangeEndsTheBatch) {
  auto store = Open();
  std::vector<uint32_t> got;
  for (int pager = 0; pager < 4; ++pager) got.push_back(Capcodes(store->Reserve({{1, 2007662, 2007673}})).at(0));
  EXPECT_EQ(got, (std::vector<uint32_t>{2007662, 2007663, 2007672, 2007673}));
  const auto used = store->Reserve({{1, 2007662, 2007673}});
  EXPECT_EQ(used.error, RangeUsedUpMessage({1, 2007662, 2007673}));
  EXPECT_NE(used.error.find("2007662-2007673 is used up"), std::string::npos);

  // Slots share one pool, and a pager receives both capcodes or neither.
  EXPECT_EQ(Capcodes(store->Reserve({{1, 400, 401}, {2, 400, 401}})), (std::vector<uint32_t>{400, 401}));
  EXPECT_EQ(Capcodes(store->Reserve({{1, 100, 199}, {2, 300, 300}})), (std::vector<uint32_t>{100, 300}));
  EXPECT_NE(store->Reserve({{1, 100, 199}, {2, 300, 300}}).error.find("Capcode 2 range"), std::string::npos);
  EXPECT_EQ(Capcodes(store->Reserve({{1, 100, 199}})), std::vector<uint32_t>{101});

  // A capcode another station gives back below the ones taken since is the next.
  auto other = Open(Options("station-2"));
  EXPECT_EQ(Capcodes(store->Reserve({{1, 900, 999}})), std::vector<uint32_t>{900});
  const auto given = other->Reserve({{1, 900, 999}});
  EXPECT_EQ(Capcodes(store->Reserve({{1, 900, 999}})), std::vector<uint32_t>{902});
  ASSERT_TRUE(other->Release(given.value, Pager(Operation::Batch, Outcome::Failed, PagerImage(901), "Verify Error!")).ok());
  EXPECT_EQ(Capcodes(store->Reserve({{1, 900, 999}})), std::vector<uint32_t>{901});
  EXPECT_TRUE(store->Check().ok());
}

}  // namespace

void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }

namespace {

INSTANTIATE_TEST_SUITE_P(Backends, Store, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return row.param == Backend::Sqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
}  // namespace qrt::production
