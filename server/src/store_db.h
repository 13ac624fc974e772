#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace talvor {

// A statement borrowed from the calling thread's cache: preparing costs more than running most of
// our queries. Given back (reset, bindings cleared) when the handle goes; a statement already
// borrowed is prepared afresh, so nested use of the same text is fine.
class CachedStatement {
public:
    CachedStatement(SQLite::Database& db, const std::string& sql);
    ~CachedStatement();
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    SQLite::Statement* operator->() { return stmt_.get(); }
    SQLite::Statement& operator*() { return *stmt_; }

private:
    std::unique_ptr<SQLite::Statement> stmt_;
    std::uint64_t generation_ = 0;  // 0: not from the cache
};

// One SQLite connection per worker thread, all on the same WAL database.
class Db {
public:
    explicit Db(std::filesystem::path file);
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    SQLite::Database& conn();
    void createSchema();

    // Writes go one at a time through the process: SQLite's own busy wait sleeps in steps of up
    // to 100 ms, which shows as a long latency tail when many requests write at once.
    std::unique_lock<std::mutex> writer() { return std::unique_lock(writeMutex_); }

private:
    std::string file_;
    std::uint64_t id_;
    std::mutex writeMutex_;
};

// An IMMEDIATE transaction under the process-wide write lock; rolled back unless committed.
// Keep the work inside short: everything that can happen before or after (parsing, hashing, building
// the answer) should, as every other writer waits meanwhile.
class WriteTransaction {
public:
    explicit WriteTransaction(Db& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    std::unique_lock<std::mutex> lock_;  // released after the transaction ends
    SQLite::Database& conn_;
    bool open_ = false;
};

std::int64_t nowUnix();
// "2024-05-01T10:00:00Z"
std::string isoTime(std::int64_t unix);

}  // namespace talvor
