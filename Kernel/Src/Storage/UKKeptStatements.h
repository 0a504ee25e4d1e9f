#pragma once
// Statements of a Firebird connection prepared once and run again by later
// lookups: preparing one costs several times what running it does, and some
// lookups run on every window opened or every history read.

#include "UKStorage.h"

// A statement of the text on the storage, prepared before or now. While the
// answer lives the statement is the caller's alone (a text in use gets another);
// when its last copy goes, its cursor ends and it waits for the next caller of
// the same text. Kept for one storage at a time; a storage of another kind gets
// a new query each time.
IQueryPtr GetKeptStatement(IStorage &storage, const QString &sql);
