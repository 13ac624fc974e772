// Each store's information pages, help entries and prospectus text. Facts that the store record
// holds (address, delivery charges, pincodes) come from it, so the pages never contradict checkout.
#include "store_pages.h"

namespace talvor {
namespace {

// Holds pointers, not copies, so the texts must outlive it, as string literals do. storeHelp()
// turns it into a HelpEntry.
struct HelpSeed {
    const char* title;
    const char* summary;
    std::vector<const char*> steps;
};

// A missing text is an empty string, never null, because the page builders read its first
// character to test it. The texts go into the pages unescaped and may carry markup, unlike fields
// of the Store record. Entries are filled by position, so a new field changes each initializer.
struct StoreTexts {
    const char* slug;
    const char* about;
    const char* delivery;
    const char* returns;
    const char* terms;
    const char* privacy;
    std::vector<HelpSeed> help;
    std::vector<const char*> prospectus;
};

#include "store_pages.inc"

// Stores without their own words (such as the load-run store) get plain pages from their record.
const StoreTexts kPlainTexts = {
    "",
    "",
    "",
    "<h1>Returns and refunds</h1>\n"
    "<p>Unused items in their original packing can be returned within 7 days of delivery. Refunds reach "
    "your original payment method within 5 working days after we receive the item.</p>",
    "",
    "",
    {{"Return an item", "Within 7 days of delivery.",
      {"Open the order in the Orders tab.", "Tap \"Return items\" and choose the items."}}},
    {},
};

// Compares slugs by content and gives a reference to the table entry, so callers need no check for
// an unknown store: it gets kPlainTexts.
const StoreTexts& textsOf(const Store& s) {
    for (const auto& t : kStoreTexts)
        if (s.slug == t.slug) return t;
    return kPlainTexts;
}

// Splits the comma-separated list and skips empty pieces: "40,41,,42" gives 40, 41 and 42, and an
// empty string gives an empty list.
std::vector<std::string> pinPrefixes(const Store& s) {
    std::vector<std::string> out;
    size_t start = 0;
    // The "<=" admits start == size, reached with an empty string or after a trailing comma.
    // substr() accepts that position and returns an empty piece, and the search finds no comma, so
    // the loop ends.
    while (start <= s.pins.size()) {
        const size_t comma = s.pins.find(',', start);
        // The second argument of substr() is a length, hence comma - start; npos takes everything
        // that is left.
        const std::string p = trim(s.pins.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!p.empty()) out.push_back(p);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// One item gives "40", two give "40 and 41", three give "40, 41 and 42"; an empty list gives an
// empty string.
std::string joinedList(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before an item, so the first has none and the last gets " and ". With
        // three items, i = 1 adds a comma and i = 2 the word.
        if (i) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// 0 and 1 both read "next day", which also avoids "in 1 days"; 3 reads "in 3 days". The result has
// to fit a table cell, so it carries no full stop.
std::string arrives(const Store& s) {
    return s.deliveryDays <= 1 ? "next day" : "in " + std::to_string(s.deliveryDays) + " days";
}

// Shared by the about and returns pages. The record's fields are plain text, so each is escaped
// here and callers must pass them raw.
std::string contactTable(const Store& s) {
    return "<table>\n<tr><th>Address:</th> <td>" + htmlEscape(s.address) + "</td></tr>\n<tr><th>Phone:</th> <td>" +
           htmlEscape(s.phone) + "</td></tr>\n<tr><th>Email:</th> <td>" + htmlEscape(s.email) +
           "</td></tr>\n<tr><th>Open:</th> <td>" + htmlEscape(s.hours) + "</td></tr>\n</table>\n";
}

std::string about(const Store& s, const StoreTexts& t) {
    std::string h = "<h1>About " + htmlEscape(s.name) + "</h1>\n";
    // The whole conditional is the right side of +=. A store's own text replaces the tagline
    // paragraph; the fallback adds a full stop, so taglines are stored without one.
    h += *t.about ? std::string(t.about) + "\n" : "<p>" + htmlEscape(s.tagline) + ".</p>\n";
    return h + "<h2>Visit or call us</h2>\n" + contactTable(s);
}

// The charges table is built from the record for every store; a store's own delivery text is added
// after it and cannot replace it.
std::string delivery(const Store& s, const StoreTexts& t) {
    std::string h = "<h1>Delivery</h1>\n<p>We deliver from " + htmlEscape(s.city) +
                    " to every pincode that starts with " + joinedList(pinPrefixes(s)) +
                    ". Check your pincode on any product page before you order.</p>\n"
                    "<h2>Charges and times</h2>\n<table>\n"
                    "<tr><th>Order value</th> <th>Delivery charge</th> <th>Arrives</th></tr>\n";
    // The limit itself belongs to the free row: with freeAbove at 50000 paise, an order of 49999
    // is in this row and one of 50000 in the next.
    h += "<tr><td>Below " + inr(s.freeAbove) + ":</td> <td>" + inr(s.deliveryFee) + ",</td> <td>" + arrives(s) +
         "</td></tr>\n";
    h += "<tr><td>" + inr(s.freeAbove) + " and above:</td> <td>free,</td> <td>" + arrives(s) + "</td></tr>\n";
    // The two hours are the same for every store; the record has no field for them.
    h += "<tr><td>Pick-up at the store:</td> <td>free,</td> <td>ready in 2&nbsp;hours</td></tr>\n</table>\n";
    if (*t.delivery) h += std::string(t.delivery) + "\n";
    h += "<h2>Paying</h2>\n<ul><li>Cash or UPI on delivery: pay the rider when your order arrives.</li>"
         "<li>Online: pay by card, net banking or UPI on our checkout page.</li></ul>\n";
    return h;
}

std::string terms(const Store& s, const StoreTexts& t) {
    const std::string name = htmlEscape(s.name);
    std::string h = "<h1>Terms &amp; conditions</h1>\n<p>These terms apply to every order you place with " + name +
                    " (&quot;we&quot;, &quot;us&quot;) in the TALVOR Shop app or on our website. By placing an order "
                    "you accept them.</p>\n";
    h += "<h2>Orders and prices</h2>\n<ul>"
         "<li>Prices include GST. The price you pay is the one shown when you place the order.</li>"
         "<li>An order is accepted when we confirm it; we may cancel it if an item is out of stock or the price was "
         "shown wrongly, and we refund anything you paid.</li>"
         "<li>You can cancel an order until we pack it.</li></ul>\n";
    h += "<h2>Your account</h2>\n<p>Keep your password to yourself. Each store on TALVOR has its own account: the one "
         "you use here is the same as on our website.</p>\n";
    // A store's own terms add a part between the fixed ones; the account and dispute parts stay in
    // place for every store.
    if (*t.terms) h += std::string(t.terms) + "\n";
    h += "<h2>Disputes</h2>\n<p>These terms are governed by the laws of India. Please talk to us first: write to " +
         htmlEscape(s.email) + " and we reply within 2 working days. Courts in " + htmlEscape(s.city) +
         " have jurisdiction.</p>\n";
    return h;
}

// The list of kept data is fixed wording, not derived from the tables, so a change in what is
// stored about customers needs a change here too.
std::string privacy(const Store& s, const StoreTexts& t) {
    std::string h = "<h1>Privacy policy</h1>\n<p>" + htmlEscape(s.name) +
                    " keeps only the data it needs to sell to you and deliver your orders.</p>\n"
                    "<h2>What we keep</h2>\n<ul>"
                    "<li>Your name, mobile number and email address.</li>"
                    "<li>Your delivery addresses and the orders you placed.</li>"
                    "<li>Your reviews and questions, shown with your first name and initial only.</li></ul>\n";
    if (*t.privacy) h += std::string(t.privacy) + "\n";
    h += "<h2>What we never do</h2>\n<ul><li>We do not sell your data.</li>"
         "<li>We do not see your card or UPI details: payments are handled by the payment provider.</li>"
         "<li>We send offers by email only when you sign up for them, and every mail has a link to stop them.</li>"
         "</ul>\n<h2>Your choices</h2>\n<p>You can change your name, email and addresses in &quot;Profile and "
         "addresses&quot;. To close your account and erase your data, write to " +
         htmlEscape(s.email) + ".</p>\n";
    return h;
}

}  // namespace

// The slugs must match those compared in storePageHtml(): one listed only here would lead to a
// page that comes back empty-handed. The list is built on the first call and lives until the
// program ends, so callers may keep the reference.
const std::vector<PageRef>& storePages() {
    static const std::vector<PageRef> pages = {{"about", "About us"},
                                               {"delivery", "Delivery"},
                                               {"returns", "Returns and refunds"},
                                               {"terms", "Terms and conditions"},
                                               {"privacy", "Privacy policy"}};
    return pages;
}

// Gives nullopt for an unknown slug only; the comparison is case-sensitive. A store without its
// own texts still gets all five pages.
std::optional<std::string> storePageHtml(const Store& s, std::string_view slug) {
    const StoreTexts& t = textsOf(s);
    if (slug == "about") return about(s, t);
    if (slug == "delivery") return delivery(s, t);
    // Unlike the other texts, this one is used without a test or fallback, so each entry needs its
    // own returns text, heading included.
    if (slug == "returns") return std::string(t.returns) + "\n<h2>Contact</h2>\n" + contactTable(s);
    if (slug == "terms") return terms(s, t);
    if (slug == "privacy") return privacy(s, t);
    return std::nullopt;
}

std::vector<HelpEntry> storeHelp(const Store& s) {
    std::vector<HelpEntry> out;
    // textsOf() must keep returning a reference: with a copy, the help list could be destroyed
    // before the loop runs over it. The iterator pair builds the steps from the stored pointers.
    for (const auto& h : textsOf(s).help) out.push_back({h.title, h.summary, {h.steps.begin(), h.steps.end()}});
    return out;
}

// Copies the lines into strings the caller owns. Stores without their own texts get an empty list,
// as kPlainTexts has no prospectus.
std::vector<std::string> storeProspectus(const Store& s) {
    const auto& lines = textsOf(s).prospectus;
    return {lines.begin(), lines.end()};
}

}  // namespace talvor
