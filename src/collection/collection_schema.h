// The schema of the collection's database, its version, and the steps that
// bring a database of an older version up to this one.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "collection/collection_error.h"

namespace mirnovet {

// PRAGMA application_id of every collection: "MNVT". A database with
// another id belongs to some other program and is never touched.
inline constexpr std::int32_t kCollectionApplicationId = 0x4D4E5654;

// PRAGMA user_version: the schema this program writes. A database of a
// later version is refused; an earlier one is brought up to it.
inline constexpr int kCollectionSchemaVersion = 3;

// Brings the database on `connection`, of schema `from` (0: empty), up to
// kCollectionSchemaVersion in one transaction, which the caller has begun.
CollectionFailure MigrateCollection(sqlite3* connection, int from);

// The statements that made a database of `version` from one of the version
// before it, as they were: for a test that makes an older collection.
const char* CollectionSchemaStep(int version);

// The expression members_by_name indexes, on `column`: a question that
// names it word for word is answered from the index.
inline constexpr const char* kMemberNameKey =
    "upper(replace(replace(m.short_name, '\\', '/'), rtrim(replace(m.short_name, '\\', '/'),"
    " replace(replace(m.short_name, '\\', '/'), '/', '')), ''))";

}  // namespace mirnovet
