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
inline constexpr int kCollectionSchemaVersion = 2;

// Brings the database on `connection`, of schema `from` (0: empty), up to
// kCollectionSchemaVersion in one transaction, which the caller has begun.
CollectionFailure MigrateCollection(sqlite3* connection, int from);

}  // namespace mirnovet
