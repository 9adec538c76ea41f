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

#include "codecs/Capcode.h"
#include "image/Defaults.h"
#include "record/Location.h"
#include "record/LogFormat.h"
#include "record/ProductionStore.h"
#include "record/Schema.h"
#include "tests/pg_rig.h"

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

// Whatever libpq parses is PostgreSQL, shown by host, port and database;
// anything else is a SQLite file, shown by its full path.
TEST(ProductionLocation, LibpqDecidesAndPasswordsNeverShow) {
  const struct {
    const char* location;
    const char* shown;
    const char* password;
  } cases[] = {
      {"postgresql://line:s3cret@db.example/qrt35", "PostgreSQL db.example:5432/qrt35", "s3cret"},
      {"postgres://line@db:6543/qrt35?sslmode=verify-full&password=p%40ss", "PostgreSQL db:6543/qrt35", "p@ss"},
      {"host=db.line dbname=line user=line", "PostgreSQL db.line:5432/line", ""},
      {"service=line", "PostgreSQL service line", ""},
      {"/var/lib/qrt35/line:a@b.sqlite", "/var/lib/qrt35/line:a@b.sqlite", ""},
      {"/srv/a=b.sqlite", "/srv/a=b.sqlite", ""},
  };
  ::setenv("PGPORT", "5432", 1);
  for (const auto& c : cases) {
    const Location where = ResolveLocation(c.location);
    EXPECT_EQ(where.display, c.shown) << c.location;
    EXPECT_EQ(where.backend, *c.shown == 'P' ? Backend::Postgres : Backend::Sqlite) << c.location;
    EXPECT_EQ(where.password, c.password) << c.location;
    const std::string refusal = PasswordRefusal(c.location, "on the command line");
    EXPECT_EQ(refusal.empty(), *c.password == '\0') << c.location;
    if (!refusal.empty()) {
      EXPECT_EQ(refusal.find(c.password), std::string::npos) << refusal;
      for (const char* place : {"~/.pgpass", "PGPASSFILE", "pg_service.conf"})
        EXPECT_NE(refusal.find(place), std::string::npos) << refusal;
    }
  }
  EXPECT_EQ(ResolveLocation("line.sqlite").display, (fs::current_path() / "line.sqlite").string());
  // Masked where it stands as a word of its own, never inside other words.
  Location shortOne = ResolveLocation("host=h password=e");
  EXPECT_EQ(MaskPassword("connection to user \"e\" failed: e", shortOne),
            "connection to user \"***\" failed: ***");
  EXPECT_EQ(MaskPassword("password authentication failed (s3cret)", ResolveLocation(cases[0].location)),
            "password authentication failed (***)");
  EXPECT_NE(StationNameError("line 1\nforged"), "");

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

  // A pager identification or a message a spreadsheet would run as a formula
  // opens as text; a line break in any field keeps the text log one line a record.
  ProductionRecord formula = b;
  formula.model = "=1+2@";
  formula.message = "-2+3";
  formula.port = "@SUM(A1)";
  formula.station = "\tst\nation";
  const std::string cells = FormatCsv({formula});
  for (const char* cell : {",'=1+2@,", ",'-2+3,", ",'@SUM(A1),", ",\"'\tst\nation\","})
    EXPECT_NE(cells.find(cell), std::string::npos) << cell << "\n" << cells;
  EXPECT_EQ(LogRow(formula)[kLogStation], "st ation");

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
  OpenSqlite(std::string(dir) + "/other.sqlite")->Run("CREATE TABLE invoices (n INTEGER)");
  const struct {
    std::string location;
    std::vector<std::string> expected;
    std::string hidden;
  } cases[] = {
      {std::string(dir) + "/missing/production.sqlite", {dir, "/missing/production.sqlite", "does not exist"}, ""},
      {dir, {dir, "is a folder"}, ""},
      {std::string(dir) + "/notes.sqlite", {"notes.sqlite", "not a database"}, ""},
      {std::string(dir) + "/other.sqlite", {"other.sqlite", "holds other tables (invoices)"}, ""},
      // Port 1 on this machine: nothing listens there.
      {"postgresql://line:s3cret@127.0.0.1:1/qrt35?connect_timeout=3", {"PostgreSQL 127.0.0.1:1/qrt35", "refused"},
       "s3cret"},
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
    char dir[] = "/tmp/qrt-production-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    dir_ = dir;
    if (GetParam() == Backend::Sqlite) {
      location_ = dir_ + "/production.sqlite";
      return;
    }
    QRT_REQUIRE_PG();
    schema_ = std::make_unique<test::PgSchema>();
    location_ = schema_->Location();
  }
  void TearDown() override {
    schema_.reset();
    fs::remove_all(dir_);
  }

  std::unique_ptr<ProductionStore> Open(StoreOptions options = {}) {
    if (options.station.empty()) options.station = "station-1";
    if (options.journalFolder.empty()) options.journalFolder = dir_ + "/journal";
    auto opened = ProductionStore::Open(location_, std::move(options));
    if (!opened.ok()) throw std::runtime_error(opened.error);
    return std::move(opened.value);
  }
  std::unique_ptr<SqlConnection> Raw() {
    return GetParam() == Backend::Sqlite ? OpenSqlite(location_) : OpenPostgres(location_);
  }

  std::string dir_, location_;
  std::unique_ptr<test::PgSchema> schema_;
};

StoreOptions Options(const std::string& station, minutes skew = minutes(0)) {
  StoreOptions options;
  options.station = station;
  options.stationClock = [skew] { return system_clock::now() + skew; };
  return options;
}

std::vector<uint32_t> Capcodes(const StoreResult<Reservation>& r) {
  std::vector<uint32_t> out;
  for (const ReservedCapcode& c : r.value.capcodes) out.push_back(c.capcode);
  return out;
}

ProductionRecord Verified(uint32_t capcode, const std::string& transferId = {}) {
  ProductionRecord r = Pager(Operation::Batch, Outcome::Ok, PagerImage(capcode), "Verify Success!");
  r.transferId = transferId;
  return r;
}

ProductionRecord Failed(uint32_t capcode) {
  return Pager(Operation::Batch, Outcome::Failed, PagerImage(capcode), "Verify Error!");
}

// Whether a record time lies within a minute of this machine's clock.
bool AboutNow(const std::string& time) {
  const auto t = ParseRecordTime(time);
  return t && std::chrono::abs(*t - system_clock::now()) < minutes(1);
}

TEST_P(Store, OlderRecordsAreMigratedKeepingRecordsAndReservations) {
  {
    auto db = Raw();
    EXPECT_EQ(Migrate(*db, 1), 0);
    // Version 1 as an earlier program wrote it: a successful write of 3000
    // and a read that saw 3001; then version 2's live reservation of 3002.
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
    EXPECT_EQ(Migrate(*db, 2), 1);
    db->Run("INSERT INTO allocations (capcode, slot, station, token, reserved_utc, lease_until) VALUES"
            " (3002, 1, 'busy', 'tok', '2026-01-05T08:00:00.000Z', '2999-01-01T00:00:00.000Z')");
  }
  auto store = Open();
  const auto records = store->Query({});
  ASSERT_EQ(records.value.size(), 2u) << records.error;
  EXPECT_EQ(records.value[1].operation, Operation::Write);
  EXPECT_EQ(records.value[1].capcodes[0].capcode, 3000u);
  EXPECT_EQ(*Raw()->Run("SELECT version FROM schema_version")[0][0], "3");
  EXPECT_EQ(store->Identity().size(), 32u);
  // The earlier write holds its capcode, the reservation still holds its
  // own; the read holds nothing.
  EXPECT_EQ(Capcodes(store->Reserve({{1, 3000, 3009}})), std::vector<uint32_t>{3001});
  EXPECT_EQ(store->HolderOf(3000).value->station, "old");
  const auto open = store->OpenAllocations();
  ASSERT_EQ(open.value.size(), 2u) << open.error;
  EXPECT_EQ(open.value[0].capcode, 3001u);
  EXPECT_EQ(open.value[1].capcode, 3002u);
  EXPECT_EQ(open.value[1].state, CapcodeState::Reserved);
  EXPECT_EQ(open.value[1].events.at(0).event, "reserved");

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
  ASSERT_TRUE(store->Fail(failed.value, expected.back(), {1003, 2003}).ok());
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
    EXPECT_TRUE(AboutNow(got.time)) << got.time;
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

  const auto last = store->HolderOf(2002);
  ASSERT_TRUE(last.value) << last.error;
  EXPECT_EQ(last.value->recordId, all.value[1].id);
  EXPECT_EQ(AlreadyWrittenQuestion(2002, *last.value),
            "Capcode 0002002 was already written to a pager on " + all.value[1].time.substr(0, 10) + " " +
                all.value[1].time.substr(11, 5) + " UTC at station-1. Write it again?");
  EXPECT_EQ(store->HolderOf(1003).value->state, CapcodeState::Reserved) << "reserved again above";
  EXPECT_FALSE(store->HolderOf(1004).value);
}

TEST_P(Store, TwoProcessesNeverReceiveOneCapcode) {
  Open();  // the database exists before the stations start
  const auto station = [&](const std::string& name) {
    StoreOptions options = Options(name);
    options.journalFolder = dir_ + "/journal";
    auto opened = ProductionStore::Open(location_, options);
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

// A capcode that may be in a pager waits for a person's word: a verify that
// failed after pages were sent, a lease that ran out. Only the pager that
// holds it gets it again.
TEST_P(Store, CapcodesThatMayBeInAPagerWaitForAPersonsWord) {
  StoreOptions shortLease = Options("station-1");
  shortLease.lease = std::chrono::milliseconds(300);
  auto store = Open(shortLease);
  const std::vector<CapcodeRange> range = {{1, 700, 799}};

  const auto sent = store->Reserve(range);
  ASSERT_TRUE(store->Fail(sent.value, Failed(700), {}).ok());  // pages went out: in doubt
  const auto stopped = store->Reserve(range);
  EXPECT_EQ(Capcodes(stopped), std::vector<uint32_t>{701});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the station died: the lease runs out
  const auto live = store->Reserve(range);
  EXPECT_EQ(Capcodes(live), std::vector<uint32_t>{702}) << "neither 700 nor 701 is free";

  const auto open = store->OpenAllocations();
  ASSERT_EQ(open.value.size(), 3u) << open.error;
  EXPECT_EQ(open.value[0].state, CapcodeState::InDoubt);
  EXPECT_EQ(open.value[0].events.back().event, "in doubt");
  EXPECT_NE(open.value[0].events.back().reason.find("Verify Error!"), std::string::npos);
  EXPECT_EQ(open.value[1].state, CapcodeState::InDoubt);
  EXPECT_NE(open.value[1].events.back().reason.find("lease ran out"), std::string::npos);
  EXPECT_EQ(open.value[2].state, CapcodeState::Reserved);

  // The pager of 700, read before it is written again, holds 700: it gets 700.
  const auto retried = store->Reserve(range, {{1, 700}});
  ASSERT_EQ(Capcodes(retried), std::vector<uint32_t>{700});
  EXPECT_TRUE(retried.value.capcodes[0].again);
  ASSERT_TRUE(store->Commit(retried.value, Verified(700)).ok());
  // The station of 701 verifies late after all: nobody was given 701 meanwhile.
  const auto late = store->Commit(stopped.value, Verified(701));
  EXPECT_TRUE(late.ok()) << late.error;

  EXPECT_NE(store->ReleaseInDoubt(702, " ").error.find("only with a reason"), std::string::npos);
  EXPECT_NE(store->ReleaseInDoubt(700, "scrapped").error.find("written to a verified pager"), std::string::npos);
  EXPECT_NE(store->ReleaseInDoubt(703, "typo").error.find("not held"), std::string::npos);
  EXPECT_NE(store->ReleaseInDoubt(702, "gone").error.find("reserved by station-1"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // now it is in doubt
  ASSERT_TRUE(store->ReleaseInDoubt(702, "pager 12 read back: it holds 0000705").ok());
  EXPECT_EQ(Capcodes(store->Reserve(range)), std::vector<uint32_t>{702});
  const auto events = Raw()->Run(
      "SELECT station, user_name, reason FROM allocation_events WHERE capcode = 702 AND event = 'released'");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (SqlRow{"station-1", UserName(), "pager 12 read back: it holds 0000705"}));
}

// Leases and record times are the database's: stations whose clocks are 31
// minutes apart, either way, never share a capcode.
TEST_P(Store, StationClocksThatDisagreeChangeNothing) {
  auto ahead = Open(Options("ahead", minutes(31)));
  auto behind = Open(Options("behind", minutes(-31)));
  std::set<uint32_t> given;
  for (ProductionStore* station : {behind.get(), ahead.get(), ahead.get(), behind.get()}) {
    const auto reserved = station->Reserve({{1, 900, 999}});
    ASSERT_TRUE(reserved.ok()) << reserved.error;
    EXPECT_TRUE(given.insert(reserved.value.capcodes[0].capcode).second) << station->Station();
  }
  ASSERT_TRUE(ahead->Record(Verified(1)).ok());
  for (const ProductionRecord& r : behind->Query({}).value) EXPECT_TRUE(AboutNow(r.time)) << r.time;
}

// A verified pager whose record the database will not take: the commit is
// tried again while the database is away for a moment and stored once; when
// it stays away, the record waits in the station's journal, its capcode is
// given to nobody, and the next Open stores it, once.
TEST_P(Store, ACommitTheRecordCannotTakeIsRetriedThenJournaledAndStoredOnce) {
  const bool sqlite = GetParam() == Backend::Sqlite;
  if (!sqlite && !test::ThrowawayCluster()) GTEST_SKIP() << "stops the server: only on the run's own cluster";
  StoreOptions options = Options("station-1", minutes(60));  // the journal corrects the station's clock
  options.busyTimeoutMs = 100;
  auto store = Open(options);
  const std::vector<CapcodeRange> range = {{1, 1700000, 1700099}};
  std::unique_ptr<SqlConnection> locker = sqlite ? OpenSqlite(location_) : nullptr;

  // Away for a moment: a lock held a little past the busy timeout, a
  // server that drops the connection (as a restart does).
  const auto first = store->Reserve(range);
  std::thread letGo;
  if (sqlite) {
    locker->Run("BEGIN IMMEDIATE");
    letGo = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      locker->Run("ROLLBACK");
    });
  } else {
    Raw()->Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
               " WHERE application_name = 'qrt35' AND pid <> pg_backend_pid()");
  }
  const auto retried = store->Commit(first.value, Verified(1700000, "transfer-1"));
  if (letGo.joinable()) letGo.join();
  EXPECT_TRUE(retried.ok()) << retried.error;

  // Away for good: the lock is not let go, the server is stopped.
  const auto second = store->Reserve(range);
  ASSERT_EQ(Capcodes(second), std::vector<uint32_t>{1700001}) << second.error;
  EXPECT_TRUE(sqlite ? !locker->Run("BEGIN IMMEDIATE").size() : test::Cluster("stop -m fast"));
  const auto kept = store->Commit(second.value, Verified(1700001, "transfer-2"));
  ASSERT_TRUE(sqlite ? !locker->Run("ROLLBACK").size() : test::Cluster("start"));
  EXPECT_EQ(kept.value.id, 0);
  ASSERT_FALSE(kept.value.journal.empty()) << kept.error;
  EXPECT_NE(kept.error.find("Its capcode 1700001 stays held"), std::string::npos) << kept.error;
  EXPECT_EQ(fs::status(kept.value.journal).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(dir_ + "/journal").permissions() & fs::perms::all, fs::perms::owner_all);
  const std::vector<JournalEntry> waiting = Journal(dir_ + "/journal").Entries();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_TRUE(AboutNow(waiting[0].time)) << waiting[0].time << ", not the station's own clock";

  StoreOptions elsewhere = Options("station-2");
  elsewhere.journalFolder = dir_ + "/other-journal";
  EXPECT_EQ(Capcodes(Open(elsewhere)->Reserve(range)), std::vector<uint32_t>{1700002}) << "1700001 stays held";
  auto next = Open(options);
  EXPECT_EQ(next->replayed().stored, 1);
  EXPECT_TRUE(next->replayed().errors.empty()) << next->replayed().errors.at(0);
  EXPECT_TRUE(Journal(dir_ + "/journal").Entries().empty());
  // A commit sent again (its answer lost) and a second Open store nothing twice.
  EXPECT_TRUE(next->Commit(second.value, Verified(1700001, "transfer-2")).ok());
  EXPECT_EQ(Open(options)->replayed().stored, 0);
  const auto records = next->Query({});
  ASSERT_EQ(records.value.size(), 2u) << records.error;  // 1700001, then 1700000
  for (const ProductionRecord& r : records.value) EXPECT_TRUE(AboutNow(r.time)) << r.time;
  EXPECT_EQ(next->HolderOf(1700001).value->state, CapcodeState::Written);
  EXPECT_EQ(Capcodes(next->Reserve(range)), std::vector<uint32_t>{1700003});
}

// A write with the image's own capcodes sees another station's reservation;
// the allocating station then learns, truthfully, that its capcode went
// into another pager meanwhile.
TEST_P(Store, AReservedCapcodeWrittenByHandIsSeenAndTold) {
  auto line = Open(Options("line-a"));
  auto bench = Open(Options("bench-b"));
  const auto reserved = line->Reserve({{1, 4000, 4099}});
  const auto holder = bench->HolderOf(4000);
  ASSERT_TRUE(holder.value) << holder.error;
  EXPECT_EQ(AlreadyWrittenQuestion(4000, *holder.value).rfind(
                "Capcode 0004000 is reserved for a pager being written at line-a since ", 0),
            0u);
  ProductionRecord byHand = Verified(4000);
  byHand.operation = Operation::Write;
  ASSERT_TRUE(bench->Record(byHand).ok());
  const auto told = line->Commit(reserved.value, Verified(4000));
  EXPECT_GT(told.value.id, 0);
  EXPECT_NE(told.error.find("capcode 0004000 was written to another pager at bench-b meanwhile"), std::string::npos)
      << told.error;

  const auto doubtful = line->Reserve({{1, 4000, 4099}});
  ASSERT_TRUE(line->Fail(doubtful.value, Failed(4001), {}).ok());
  EXPECT_NE(AlreadyWrittenQuestion(4001, *bench->HolderOf(4001).value).find("may be in a pager already"),
            std::string::npos);
}

// The log and the list of capcodes in doubt need reading rights only: a
// read-only file, a SELECT-only role. Nothing is changed, and an older
// record is refused with a message rather than brought up to date.
TEST_P(Store, ReadingNeedsReadingRightsOnly) {
  StoreOptions reading;
  reading.readOnly = true;
  reading.createFile = false;
  {
    auto store = Open();
    ASSERT_TRUE(store->Record(Verified(5)).ok());
  }
  if (GetParam() == Backend::Postgres) {
    if (!test::ThrowawayCluster()) GTEST_SKIP() << "creates a role: only on the run's own cluster";
    const std::string role = "qrt_reader_" + std::to_string(::getpid());
    auto admin = Raw();
    admin->Run("CREATE ROLE " + role + " LOGIN PASSWORD 'reader-pw'");
    admin->Run("GRANT USAGE ON SCHEMA " + schema_->name() + " TO " + role);
    admin->Run("GRANT SELECT ON ALL TABLES IN SCHEMA " + schema_->name() + " TO " + role);
    const std::string asReader = schema_->Location(role + ":reader-pw@");
    const auto read = ProductionStore::Open(asReader, reading);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.value->Query({}).value.size(), 1u);
    EXPECT_TRUE(read.value->OpenAllocations().ok());
    const auto write = ProductionStore::Open(asReader);
    EXPECT_NE(write.error.find("permission denied"), std::string::npos) << write.error;
    EXPECT_EQ(write.error.find("reader-pw"), std::string::npos);
    admin->Run("DROP OWNED BY " + role);
    admin->Run("DROP ROLE " + role);
    return;
  }
  // A file this user may not write: another user's, or one without write rights.
  const std::string older = dir_ + "/older.sqlite";
  Migrate(*OpenSqlite(older), 2);
  const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec | readable);
  for (const std::string& file : {location_, older}) fs::permissions(file, readable);
  const pid_t reader = fork();
  if (reader == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(9);
    const auto read = ProductionStore::Open(location_, reading);
    if (!read.ok()) std::fprintf(stderr, "%s\n", read.error.c_str());
    if (!read.ok() || read.value->Query({}).value.size() != 1 || !read.value->OpenAllocations().ok()) _exit(1);
    if (ProductionStore::Open(location_).ok()) _exit(2);
    if (ProductionStore::Open(older, reading).error.find("older record version (2") == std::string::npos) _exit(3);
    _exit(0);
  }
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader ended with " << status;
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
  ASSERT_TRUE(other->Fail(given.value, Failed(901), {901}).ok());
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
