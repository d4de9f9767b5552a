// A new collection made whole before it takes its name: its schema is
// written into a file of a unique name beside it, which is then renamed to
// the name without ever replacing a file. Another process that opens the
// name meanwhile finds nothing or a whole collection, never a half-made
// one; two that make it at once end with one of theirs.
#pragma once

#include <string>

#include "collection/collection_error.h"

namespace mirnovet {

// Makes the collection `path`. A file that took the name first is no
// failure: the caller opens whichever is there. Nothing is left behind on
// a failure.
CollectionFailure MakeNewCollection(const std::string& path);

}  // namespace mirnovet
