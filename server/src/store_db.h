#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace talvor {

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

// An IMMEDIATE transaction under the process-wide write lock.
class WriteTransaction {
public:
    explicit WriteTransaction(Db& db)
        : lock_(db.writer()), tx_(db.conn(), SQLite::TransactionBehavior::IMMEDIATE) {}
    void commit() { tx_.commit(); }

private:
    std::unique_lock<std::mutex> lock_;  // released after the transaction ends
    SQLite::Transaction tx_;
};

std::int64_t nowUnix();
// "2024-05-01T10:00:00Z"
std::string isoTime(std::int64_t unix);

}  // namespace talvor
