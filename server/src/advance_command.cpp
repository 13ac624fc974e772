/*
 * Reads the arguments, opens the database in the given folder and moves one order a step on within
 * a single write transaction. The order is found by its number, loaded by its id and handed to
 * stepOn, whose empty result means no step is left. Only the new step goes to stdout; usage text
 * and errors go to stderr.
 */
#include "advance_command.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "order_state.h"
#include "security.h"

namespace talvor {

int advanceCommand(const std::vector<std::string>& args) {
    std::filesystem::path data;
    std::string orderNo;
    bool unknown = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A trailing --data without a value fails this test and, starting with a dash, counts as
        // unknown.
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else if (orderNo.empty() && !args[i].starts_with("-"))
            orderNo = args[i];
        else
            unknown = true;
    }
    if (unknown || data.empty() || orderNo.empty()) {
        std::fputs("Usage: talvor-platform advance --data DIR ORDER_NO\n", stderr);
        return 2;
    }
    // Never create a database in a folder that has none.
    const auto file = data / "talvor.db";
    if (!std::filesystem::exists(file)) {
        std::fprintf(stderr, "talvor-platform: %s has no talvor.db\n", data.c_str());
        return 1;
    }
    try {
        initCrypto();
        Db db(file);
        db.createSchema();  // a folder of an older version gets the order tables
        auto& conn = db.conn();
        // Opened before the lookup, so the order is read and changed in one transaction; the early
        // returns below leave it uncommitted.
        WriteTransaction tx(db);
        SQLite::Statement q(conn, "SELECT id FROM orders WHERE order_no=?");
        q.bind(1, orderNo);
        if (!q.executeStep()) {
            std::fprintf(stderr, "talvor-platform: no order %s\n", orderNo.c_str());
            return 1;
        }
        Order o = *orderById(conn, q.getColumn(0).getInt64());
        q.reset();
        const std::string step = stepOn(conn, o, nowUnix());
        if (step.empty()) {
            std::fprintf(stderr, "talvor-platform: order %s is %s and moves no further\n", orderNo.c_str(),
                         o.step.c_str());
            return 1;
        }
        tx.commit();
        std::printf("%s\n", step.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvor-platform: %s\n", e.what());
        return 1;
    }
}

}  // namespace talvor
