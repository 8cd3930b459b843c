-- The department's record of transfers and of approved setups, schema version 3, for
-- PostgreSQL 12 or later.
--
-- Run by the role that is to own the tables, once, in the department's database:
--     psql --single-transaction -v ON_ERROR_STOP=1 -d biomed -f mirafen-record.sql
-- It makes what is missing and brings a record of version 1 or 2 to version 3; run again it
-- changes nothing. It grants nothing: the benches need INSERT, SELECT on mirafen_transfers and
-- SELECT on the other tables, approvers INSERT on some columns of mirafen_approvals and
-- mirafen_group_changes (README.md), auditors SELECT on all. A program whose user owns no tables
-- never runs it.

SET LOCAL client_min_messages = warning;
-- Benches that find no tables and may make them make them once, one after the other.
SELECT pg_advisory_xact_lock(7336021);

CREATE TABLE IF NOT EXISTS mirafen_schema (version integer NOT NULL);
INSERT INTO mirafen_schema (version) SELECT 3 WHERE NOT EXISTS (SELECT FROM mirafen_schema);

CREATE TABLE IF NOT EXISTS mirafen_transfers (
    id uuid PRIMARY KEY,                 -- made with the row on the bench
    time timestamptz NOT NULL,           -- the moment, to the second, as history.csv has it
    local_time text NOT NULL,            -- as the bench wrote it, with its offset
    program text NOT NULL,               -- the columns of history.csv
    action text NOT NULL,
    device text NOT NULL,
    serial_before text NOT NULL,
    serial_after text NOT NULL,
    module text NOT NULL,
    firmware text NOT NULL,
    setup_file text NOT NULL,
    setup_sha256 text NOT NULL,
    result text NOT NULL,
    detail text NOT NULL,
    "user" text NOT NULL,
    host text NOT NULL,
    program_version text NOT NULL,
    received timestamptz NOT NULL DEFAULT now(),
    made timestamptz NOT NULL,           -- when the bench made the row, to the microsecond
    sequence bigint NOT NULL             -- increasing within one bench's data folder
);

-- From version 1: the rows made before it keep their time as the moment they were made.
ALTER TABLE mirafen_transfers ADD COLUMN IF NOT EXISTS made timestamptz,
                              ADD COLUMN IF NOT EXISTS sequence bigint;
UPDATE mirafen_transfers SET made = time, sequence = 0 WHERE made IS NULL OR sequence IS NULL;
ALTER TABLE mirafen_transfers ALTER COLUMN made SET NOT NULL,
                              ALTER COLUMN sequence SET NOT NULL;
DROP INDEX IF EXISTS mirafen_transfers_serial_before, mirafen_transfers_serial_after,
                     mirafen_transfers_action;

-- Oldest first, and the order in which a bench made its rows within one second.
CREATE INDEX IF NOT EXISTS mirafen_transfers_made ON mirafen_transfers (made, sequence);
CREATE INDEX IF NOT EXISTS mirafen_transfers_time ON mirafen_transfers (time);
CREATE INDEX IF NOT EXISTS mirafen_transfers_before ON mirafen_transfers (serial_before, made, sequence);
CREATE INDEX IF NOT EXISTS mirafen_transfers_action_made ON mirafen_transfers (action, made, sequence);
-- The last row of each serial number and action.
CREATE INDEX IF NOT EXISTS mirafen_transfers_last
    ON mirafen_transfers (serial_after, action, made DESC, sequence DESC);
-- The writes that gave an instrument another serial number.
CREATE INDEX IF NOT EXISTS mirafen_transfers_renumbered ON mirafen_transfers (made)
    WHERE action = 'write' AND serial_before <> serial_after AND serial_after <> '';

-- From version 2: approved setups. Each approval of a group is a new version of its setup, the
-- latest its current one; every version stays. Who approved and when come from the server, so
-- that an approver grants them no value of its own.
CREATE TABLE IF NOT EXISTS mirafen_approvals (
    group_name text NOT NULL,            -- a ward, a department, a use: the department's name
    version integer NOT NULL,            -- 1, 2, ... within the group
    setup bytea NOT NULL,                -- the setup file as it was approved
    setup_file text NOT NULL,            -- its name then
    setup_sha256 text NOT NULL,          -- as history.csv names the setup
    approver_role text NOT NULL DEFAULT session_user,
    approver_user text NOT NULL,         -- the computer's user
    host text NOT NULL,
    approved timestamptz NOT NULL DEFAULT now(),
    note text NOT NULL DEFAULT '',
    PRIMARY KEY (group_name, version)
);

-- Which instruments belong to which group, as a history of changes: an instrument is in the
-- group its last change added it to, until a change removes it. The serial number is the one
-- the instrument held then; renumbering writes are followed from it.
CREATE TABLE IF NOT EXISTS mirafen_group_changes (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,  -- the order of the changes
    serial text NOT NULL,
    group_name text NOT NULL,
    change text NOT NULL CHECK (change IN ('add', 'remove')),
    changer_role text NOT NULL DEFAULT session_user,
    changer_user text NOT NULL,
    host text NOT NULL,
    changed timestamptz NOT NULL DEFAULT now()
);

UPDATE mirafen_schema SET version = 3 WHERE version < 3;
SELECT max(version) AS version FROM mirafen_schema;
