// Demo workshop records: businesses, vehicles held under the demo accounts' mobile numbers with their
// service history, due dates, care-card codes and holding periods, and one vehicle already in each demo
// account's list. Also brings the vehicle records of older data folders up to date.
#include <cstdint>
#include <optional>
#include <vector>

#include "security.h"
#include "seed.h"
#include "store_db.h"
#include "vehicles.h"

namespace talvor {
namespace {

struct BusinessSeed {
    const char* slug;
    const char* name;
    const char* city;
    const char* book;  // "/..." on this server, "tel:..." for a workshop that books by phone, "" for none
};

const std::vector<BusinessSeed> kBusinesses = {
    {"torque-auto", "Torque Auto Parts & Service", "Chennai", "/store/torque-auto"},
    {"sri-ganesh-two-wheelers", "Sri Ganesh Two Wheeler Works", "Pune", "tel:+919822045511"},
    {"deccan-car-care", "Deccan Car Care", "Pune", "tel:+912025467788"},
    {"sahyadri-motors", "Sahyadri Motors (Honda two-wheelers)", "Pune", ""},
    {"bandra-bikers", "Bandra Bikers Garage", "Mumbai", "tel:+919820233001"},
    {"western-express-motors", "Western Express Motors (Royal Enfield)", "Mumbai", ""},
    {"andheri-motors", "Andheri Motors (Hyundai service)", "Mumbai", "tel:+912226730450"},
    {"lalbagh-auto-works", "Lalbagh Auto Works", "Bengaluru", "tel:+918026560042"},
    {"silk-board-motors", "Silk Board Motors (Hyundai)", "Bengaluru", "tel:+918041109900"},
    {"coromandel-motors", "Coromandel Motors (Toyota service)", "Chennai", "tel:+914424330700"},
    {"velocity-tyres", "Velocity Tyres & Alignment", "Chennai", ""},
    {"suraksha-insurance", "Suraksha General Insurance (motor claims)", "Mumbai", ""},
};

struct JobSeed {
    const char* business;
    int dayIn;
    const char* kind;
    std::optional<int> km;
    const char* work;
    std::optional<int> rupees;
};

struct Schedule {
    std::optional<int> service, serviceKm, insurance, puc, rc, fitness, permit, tax;
};

struct VehicleSeed {
    const char* reg;
    const char* regLabel;
    const char* desc;
    const char* kind;
    const char* mobile;
    const char* holder;
    const char* cardCode;
    Schedule due;
    std::vector<JobSeed> jobs;
    // Already in the list of the demo account with this mobile number, with these shares.
    bool inList;
    bool passOn;
    std::vector<const char*> sharedWith;
    // Bought used on this day from an owner who is not on the platform and left pass-on on.
    std::optional<int> boughtUsedIn;
};

const std::vector<VehicleSeed> kVehicles = {
    {"MH12QK4821", "MH 12 QK 4821", "Honda Activa 6G, 2021, pearl white", "two-wheeler", "9876543210",
     "sri-ganesh-two-wheelers", "K7QM4XPA2D",
     {-9, 15000, 41, -3, 5400, {}, {}, {}},
     {{"sahyadri-motors", -1180, "purchase", 12, "New scooter delivered with the free-service booklet", 78500},
      {"sahyadri-motors", -1090, "service", 780, "First free service: oil change and check-up", {}},
      {"sri-ganesh-two-wheelers", -820, "service", 3950, "Engine oil 10W-30, air filter cleaned, brakes adjusted", 720},
      {"sri-ganesh-two-wheelers", -560, "service", 7120, "Periodic service; front brake shoes replaced", 1450},
      {"sri-ganesh-two-wheelers", -300, "service", 10280, "Periodic service; new battery (Ampere Max 5 Ah)", 2180},
      {"sri-ganesh-two-wheelers", -99, "service", 12940, "Oil change, spark plug, throttle body cleaning", 890}},
     true, false, {"suraksha-insurance"}, {}},
    {"MH12RT7319", "MH 12 RT 7319", "Maruti Suzuki Baleno Zeta, 2019, petrol", "car", "9876543210", "deccan-car-care",
     "B4LN7RT9QX",
     {12, 50000, 187, 64, 4600, {}, {}, {}},
     {{"deccan-car-care", -1650, "service", 10020, "10,000 km service: oil, oil filter, tyre rotation", 4250},
      {"deccan-car-care", -1290, "service", 20110, "20,000 km service; wiper blades", 5980},
      {"deccan-car-care", -930, "service", 29870, "30,000 km service; brake fluid, air and cabin filters", 7640},
      {"deccan-car-care", -565, "service", 38990, "Periodic service; front brake pads, AC gas top-up", 9120},
      {"deccan-car-care", -190, "service", 45210, "45,000 km service; new battery 35 Ah, coolant", 8450}},
     false, false, {}, {}},
    {"MH02EK5530", "MH 02 EK 5530", "Royal Enfield Classic 350, 2022, signals marsh grey", "two-wheeler",
     "9820012345", "bandra-bikers", "M2EK9ZB5TW",
     {26, 20000, -14, 120, 5600, {}, {}, {}},
     {{"western-express-motors", -900, "purchase", 5, "New motorcycle with RTO papers and helmet", 215000},
      {"western-express-motors", -860, "service", 512, "First service at 500 km", {}},
      {"bandra-bikers", -640, "service", 5080, "5,000 km service: oil 20W-50, chain adjusted, clutch cable", 1850},
      {"bandra-bikers", -330, "service", 10240, "Periodic service; rear tyre Grip India 120/80-17", 4720},
      {"bandra-bikers", -150, "service", 14100, "Oil change; crash guard fitted", 3260}},
     true, true, {}, {}},
    {"MH47AB9012", "MH 47 AB 9012", "Hyundai Creta SX, 2020, diesel", "car", "9820012345", "andheri-motors",
     "T6WQ3NCR8L",
     {-30, 60000, 95, 10, 5100, {}, {}, {}},
     {{"andheri-motors", -1100, "service", 20150, "20,000 km service: oil, fuel filter, wheel alignment", 7350},
      {"andheri-motors", -720, "service", 35400, "Periodic service; front brake pads", 9860},
      {"andheri-motors", -330, "service", 49870, "50,000 km service; clutch set, coolant", 24300}},
     false, false, {}, {}},
    {"KA01MQ2290", "KA 01 MQ 2290", "Hyundai i20 Asta, 2017, petrol", "car", "9845012345", "lalbagh-auto-works",
     "F8JX2KQ5RB",
     {45, 75000, 8, -21, 3400, {}, {}, {}},
     {{"silk-board-motors", -2500, "purchase", 8, "New car delivered", 689000},
      {"silk-board-motors", -2140, "service", 10050, "10,000 km service", 4900},
      {"silk-board-motors", -1420, "service", 30200, "30,000 km service; clutch plate replaced", 14200},
      {"silk-board-motors", -760, "purchase", 41230, "Pre-owned car with 6 months warranty; RC transferred", 465000},
      {"lalbagh-auto-works", -560, "service", 46900, "Periodic service; two new tyres 185/65 R15", 11680},
      {"lalbagh-auto-works", -230, "service", 55320, "Periodic service; suspension bushes, wheel alignment", 6940}},
     true, false, {"silk-board-motors"}, -760},
    {"KA04HN7781", "KA 04 HN 7781", "Suzuki Access 125, 2020", "two-wheeler", "9845012345", "lalbagh-auto-works",
     "N4VD8HT2KC",
     {70, 25000, 150, 33, 5000, {}, {}, {}},
     {{"lalbagh-auto-works", -400, "service", 14800, "Periodic service; brake shoes, engine oil", 1180},
      {"lalbagh-auto-works", -110, "service", 17950, "Oil change, air filter", 640}},
     false, false, {}, {}},
    {"TN09BX4521", "TN 09 BX 4521", "Toyota Innova Crysta 2.4 GX, 2018, diesel", "car", "9840012345",
     "coromandel-motors", "G3CR4521YV",
     {5, 130000, 210, -2, 3000, {}, {}, {}},
     {{"coromandel-motors", -1500, "service", 60120, "60,000 km service: oil, fuel and air filters", 11400},
      {"coromandel-motors", -1050, "service", 80300, "80,000 km service; timing belt check, brake discs", 21800},
      {"velocity-tyres", -700, "service", 92450, "Four tyres 215/60 R16, alignment and balancing", 31600},
      {"torque-auto", -380, "service", 108900, "Periodic car service (SUV); AC gas top-up", 7798},
      {"torque-auto", -60, "service", 121650, "Periodic car service (SUV); front brake pads", 8920}},
     true, false, {"torque-auto"}, {}},
    {"TN10AZ3366", "TN 10 AZ 3366", "Maruti Suzuki Dzire Tour S, 2021, CNG taxi", "car", "9840012345", "torque-auto",
     "D7TX3366PE",
     {-12, 90000, 60, 30, 4000, -5, 300, 18},
     {{"torque-auto", -640, "service", 41200, "Periodic car service (sedan); CNG kit check", 4798},
      {"torque-auto", -370, "service", 58900, "Periodic car service (sedan); clutch overhaul", 12350},
      {"torque-auto", -95, "service", 76400, "Periodic car service (sedan); new battery 35 Ah", 9397}},
     false, false, {}, {}},
    {"TN07CK1209", "TN 07 CK 1209", "TVS Apache RTR 160 4V, 2023", "two-wheeler", "9840012345", "torque-auto",
     "V5AP1209RK",
     {19, 12000, 240, 95, 6200, {}, {}, {}},
     {{"torque-auto", -200, "service", 4150, "Doorstep bike service; chain sprocket kit", 2798}},
     false, false, {}, {}},
    // Held under a mobile number without a demo account: anyone with its care card can add it.
    {"TN22DL6060", "TN 22 DL 6060", "Bajaj Pulsar NS200, 2019", "two-wheeler", "9444012345", "torque-auto",
     "Q9PN6S2DWL",
     {-40, 36000, 75, 12, 4400, {}, {}, {}},
     {{"torque-auto", -280, "service", 28700, "Doorstep bike service; rear brake pads", 1649},
      {"torque-auto", -70, "service", 31950, "Doorstep bike service; clutch cable", 1148}},
     false, false, {}, {}},
};

void bindDays(SQLite::Statement& s, int index, const std::optional<int>& v) {
    if (v)
        s.bind(index, *v);
    else
        s.bind(index);
}

void bindId(SQLite::Statement& s, int index, const std::optional<std::int64_t>& v) {
    if (v)
        s.bind(index, *v);
    else
        s.bind(index);
}

const VehicleSeed* seedFor(const std::string& reg) {
    for (const auto& v : kVehicles)
        if (reg == v.reg) return &v;
    return nullptr;
}

// The demo account whose list the vehicle was seeded into, if any.
std::optional<std::int64_t> seededHolder(SQLite::Database& db, const VehicleSeed& v) {
    if (!v.inList) return std::nullopt;
    SQLite::Statement acc(db, "SELECT id FROM accounts WHERE phone=? ORDER BY id LIMIT 1");
    acc.bind(1, v.mobile);
    if (!acc.executeStep()) return std::nullopt;
    return acc.getColumn(0).getInt64();
}

void addHolding(SQLite::Database& db, std::int64_t vehicleId, std::optional<std::int64_t> accountId, int from,
                std::optional<int> to, bool passOn, std::optional<std::int64_t> addedAt) {
    SQLite::Statement ins(db,
                          "INSERT INTO vehicle_holdings(vehicle_id,account_id,from_in,to_in,pass_on,added_at) "
                          "VALUES(?,?,?,?,?,?)");
    ins.bind(1, vehicleId);
    bindId(ins, 2, accountId);
    ins.bind(3, from);
    bindDays(ins, 4, to);
    ins.bind(5, passOn ? 1 : 0);
    bindId(ins, 6, addedAt);
    ins.exec();
}

// Periods start with the vehicle's first job, so every job falls in one.
int firstJobDay(SQLite::Database& db, std::int64_t vehicleId) {
    SQLite::Statement q(db, "SELECT COALESCE(MIN(day_in), 0) FROM vehicle_jobs WHERE vehicle_id=?");
    q.bind(1, vehicleId);
    q.executeStep();
    return q.getColumn(0).getInt();
}

// Older folders kept the earlier owner only as a flag on their jobs, shown without bills: that owner
// becomes a closed period off the platform with pass-on on, handing over on the first job of the
// holder after it (the purchase), or the day after the last flagged job. Returns where the holder starts.
int earlierOwnerFromFlags(SQLite::Database& db, std::int64_t vehicleId, int first) {
    SQLite::Statement last(db, "SELECT MAX(day_in) FROM vehicle_jobs WHERE vehicle_id=? AND earlier_owner<>0");
    last.bind(1, vehicleId);
    last.executeStep();
    if (last.getColumn(0).isNull()) return first;
    const int lastEarlier = last.getColumn(0).getInt();
    SQLite::Statement next(db,
                           "SELECT COALESCE(MIN(day_in), ?) FROM vehicle_jobs WHERE vehicle_id=? AND earlier_owner=0 "
                           "AND day_in>?");
    next.bind(1, lastEarlier + 1);
    next.bind(2, vehicleId);
    next.bind(3, lastEarlier);
    next.executeStep();
    const int handover = next.getColumn(0).getInt();
    addHolding(db, vehicleId, std::nullopt, first, handover, true, std::nullopt);
    return handover;
}

}  // namespace

bool seedVehicles(Db& dbh, const std::string& secret) {
    auto& db = dbh.conn();
    WriteTransaction tx(dbh);
    {
        SQLite::Statement q(db, "SELECT COUNT(*) FROM businesses");
        q.executeStep();
        if (q.getColumn(0).getInt64() > 0) return false;
    }
    auto idOf = [&](const char* slug) {
        SQLite::Statement q(db, "SELECT id FROM businesses WHERE slug=?");
        q.bind(1, slug);
        q.executeStep();
        return q.getColumn(0).getInt64();
    };
    for (const auto& b : kBusinesses) {
        SQLite::Statement ins(db, "INSERT INTO businesses(slug,name,city,book_path) VALUES(?,?,?,?)");
        ins.bind(1, b.slug);
        ins.bind(2, b.name);
        ins.bind(3, b.city);
        ins.bind(4, b.book);
        ins.exec();
    }
    const std::int64_t nowSec = nowUnix();
    const std::string now = isoTime(nowSec);
    for (const auto& v : kVehicles) {
        SQLite::Statement iv(db,
                             "INSERT INTO vehicles(reg,reg_label,description,kind,mobile,business_id,service_in,"
                             "service_km,insurance_in,puc_in,rc_in,fitness_in,permit_in,tax_in) "
                             "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        iv.bind(1, v.reg);
        iv.bind(2, v.regLabel);
        iv.bind(3, v.desc);
        iv.bind(4, v.kind);
        iv.bind(5, v.mobile);
        iv.bind(6, idOf(v.holder));
        const Schedule& d = v.due;
        int i = 7;
        for (const auto* field : {&d.service, &d.serviceKm, &d.insurance, &d.puc, &d.rc, &d.fitness, &d.permit, &d.tax})
            bindDays(iv, i++, *field);
        iv.exec();
        const std::int64_t vehicleId = db.getLastInsertRowid();
        for (const auto& j : v.jobs) {
            SQLite::Statement ij(db,
                                 "INSERT INTO vehicle_jobs(vehicle_id,business_id,day_in,kind,km,work,amount) "
                                 "VALUES(?,?,?,?,?,?,?)");
            ij.bind(1, vehicleId);
            ij.bind(2, idOf(j.business));
            ij.bind(3, j.dayIn);
            ij.bind(4, j.kind);
            bindDays(ij, 5, j.km);
            ij.bind(6, j.work);
            if (j.rupees)
                ij.bind(7, static_cast<std::int64_t>(*j.rupees) * 100);
            else
                ij.bind(7);
            ij.exec();
        }
        SQLite::Statement ic(db, "INSERT INTO vehicle_codes(hash,vehicle_id,business_id) VALUES(?,?,?)");
        ic.bind(1, careCardHash(secret, v.cardCode));
        ic.bind(2, vehicleId);
        ic.bind(3, idOf(v.holder));
        ic.exec();

        // Held by the demo account when it is in its list, else by the workshop's customer under the
        // mobile number, who takes the period over on adding it; before a used purchase, by an earlier
        // owner off the platform.
        const std::optional<std::int64_t> accountId = seededHolder(db, v);
        int from = firstJobDay(db, vehicleId);
        if (v.boughtUsedIn) {
            addHolding(db, vehicleId, std::nullopt, from, *v.boughtUsedIn, true, std::nullopt);
            from = *v.boughtUsedIn;
        }
        addHolding(db, vehicleId, accountId, from, std::nullopt, v.passOn,
                   accountId ? std::optional<std::int64_t>(nowSec) : std::nullopt);
        if (!accountId) continue;
        for (const char* b : v.sharedWith) {
            SQLite::Statement sh(db,
                                 "INSERT INTO vehicle_shares(vehicle_id,account_id,business_id,sees,created_at) "
                                 "VALUES(?,?,?,?,?)");
            sh.bind(1, vehicleId);
            sh.bind(2, *accountId);
            sh.bind(3, idOf(b));
            sh.bind(4, kSharedItems);
            sh.bind(5, now);
            sh.exec();
        }
    }
    tx.commit();
    return true;
}

void upgradeVehicleRecords(Db& dbh, const std::string& secret) {
    auto& db = dbh.conn();
    WriteTransaction tx(dbh);

    // Care cards were stored as a plain SHA-256, which a copy of the database gives up offline. Codes
    // are only ever issued by the seed list, so each stored plain hash is the hash of one of these and
    // can be replaced by the keyed one now, rather than lingering until its card is used.
    for (const auto& v : kVehicles) {
        SQLite::Statement up(db, "UPDATE vehicle_codes SET hash=? WHERE hash=?");
        up.bind(1, careCardHash(secret, v.cardCode));
        up.bind(2, tokenHash(v.cardCode));
        up.exec();
    }

    // Vehicles from before holding periods: the earlier owner from the old flags, then whoever holds
    // it now by the old list, or the workshop's customer when nobody has it in a list.
    struct Old {
        std::int64_t id;
        std::string reg;
        std::optional<std::int64_t> accountId;
        bool passOn;
        std::optional<std::int64_t> addedAt;
    };
    std::vector<Old> old;
    {
        SQLite::Statement q(db,
                            "SELECT v.id, v.reg, m.account_id, COALESCE(m.pass_on, 0), m.added_at FROM vehicles v "
                            "LEFT JOIN my_vehicles m ON m.vehicle_id=v.id WHERE NOT EXISTS "
                            "(SELECT 1 FROM vehicle_holdings h WHERE h.vehicle_id=v.id) ORDER BY v.id");
        while (q.executeStep()) {
            Old o{q.getColumn(0).getInt64(), q.getColumn(1).getString(), std::nullopt, q.getColumn(3).getInt() != 0,
                  std::nullopt};
            if (!q.getColumn(2).isNull()) o.accountId = q.getColumn(2).getInt64();
            if (!q.getColumn(4).isNull()) o.addedAt = q.getColumn(4).getInt64();
            old.push_back(std::move(o));
        }
    }
    for (const auto& o : old) {
        int from = earlierOwnerFromFlags(db, o.id, firstJobDay(db, o.id));
        // A demo vehicle seeded into an account's list but no longer in it was removed by that account,
        // and the removal dropped its pass-on choice: its period is closed as of today and kept private.
        if (const VehicleSeed* seed = seedFor(o.reg)) {
            const auto seeded = seededHolder(db, *seed);
            if (seeded && seeded != o.accountId) {
                addHolding(db, o.id, seeded, from, 0, false, std::nullopt);
                if (!o.accountId) continue;
                from = 0;
            }
        }
        addHolding(db, o.id, o.accountId, from, std::nullopt, o.passOn, o.addedAt);
    }
    tx.commit();
}

}  // namespace talvor
