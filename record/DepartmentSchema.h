#pragma once

#include <string_view>

// The department's record on PostgreSQL: one row a transfer, keyed by the identity the row got
// when it was made, so that a row delivered twice is kept once. Its tables, indexes and the
// migration from version 1 are resources/mirafen-record.sql, which an owner of the tables runs
// and which a program whose user may make tables runs where they are missing; the schema's
// version is kept in mirafen_schema, so that a program sees what it finds before it writes.

inline constexpr int kDepartmentSchemaVersion = 3;
// The oldest version whose mirafen_transfers the rows go into as they are: version 3 added the
// approved setups beside it, which only their commands need, so that the benches go on
// delivering into a record of version 2 until its owner runs the file.
inline constexpr int kTransfersSchemaVersion = 2;

// The columns a row is inserted with, in the order of its parameters: the identity, the time
// (twice: as the moment and as the bench wrote it), the record's other columns, the version,
// when the bench made the row and its sequence.
inline constexpr std::string_view kDepartmentColumns =
    "id, time, local_time, program, action, device, serial_before, serial_after, module, "
    "firmware, setup_file, setup_sha256, result, detail, \"user\", host, program_version, made, "
    "sequence";
inline constexpr int kDepartmentColumnCount = 19;
