#pragma once
// Where the production record lives, as the front ends name it: nothing (the
// station's own SQLite file), a file path, or a postgresql:// URL for a line
// of stations sharing one server.
#include <optional>
#include <string>
#include <string_view>

namespace qrt::production {

// The environment variable the front ends read when no --db is given.
inline constexpr const char* kDatabaseEnv = "QRT35_DB";
inline constexpr const char* kDefaultFileName = "production.sqlite";

enum class Backend { Sqlite, Postgres };

struct Location {
  Backend backend = Backend::Sqlite;
  std::string target;       // the file path or the URL as given
  std::string display;      // what messages show: the path, or the URL with its password masked
  bool defaultFile = false; // the station's own file in the data folder
  std::string error;        // empty when the location could be worked out
};

// "" → $XDG_DATA_HOME/qrt35/production.sqlite (see DataHome), postgresql://
// or postgres:// → PostgreSQL, anything else → a SQLite file path. Creates
// nothing.
Location ResolveLocation(std::string_view location);

// The location a front end uses: its --db option when given, else the
// environment's value (pass getenv(kDatabaseEnv)), else "" for the default file.
std::string ChooseLocation(const std::optional<std::string>& option, const char* environment);

// The URL with any password replaced by "***": the one in the user part
// ("postgresql://user:***@host/db") and a password=... query parameter.
// Other text comes back unchanged.
std::string MaskPassword(std::string_view url);

// True when the URL holds a password (in its user part or as password=...).
bool HasPassword(std::string_view url);

// Why a location cannot be remembered, or "" when it can: the program never
// stores a password, so a URL that holds one is refused with the places
// libpq takes passwords from instead.
std::string LocationToRememberError(std::string_view location);

// `text` (a reason the database gave) with every password of `url` in it
// replaced by "***".
std::string HidePasswords(std::string text, std::string_view url);

}  // namespace qrt::production
