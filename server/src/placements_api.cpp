// Promotional placements for the family's apps, per app and language, and the banner picture they use.
// The demo set is served only when the server runs with --placements demo.
#include "calendar.h"
#include "routes.h"

namespace talvor {
namespace {

// One language's texts for the demo set, filled by position and not by name. A new member
// therefore needs its string at the same place in each table below. Two swapped strings still
// compile and merely show up in the wrong item, while a string left out moves the later ones up
// and leaves the last pointer null.
struct Words {
    const char *saleTitle, *saleAfter, *saleLabel;
    const char *deliveryTitle, *deliveryText;
    const char *trackLabel, *returnsLabel, *mailLabel;
    const char *quoteText, *quoteBy;
    const char* videoTitle;
    const char *storesTitle, *freshText, *voltText, *pharmacyText, *torqueText;
    const char *bannerAlt, *bannerCaption;
    // The four tip titles come first and their four texts follow in the same order; demoItems
    // pairs them again, tipSearch with tipSearchText and so on.
    const char *tipsTitle, *tipSearch, *tipPincode, *tipReturns, *tipLanguage;
    const char *tipSearchText, *tipPincodeText, *tipReturnsText, *tipLanguageText;
};

// Also the fallback: demoItems uses this table for each language other than "hi", an empty one
// included. The figures in these sentences, such as 7 days, 4 photos and 400%, are plain text that
// no code here computes, so they have to be kept in step by hand.
const Words kEnglish = {
    "Festive savings end in",
    "The festive sale has ended — thank you for shopping with us!",
    "See the offers",
    "Free delivery on bigger baskets",
    "Most stores deliver free above a set amount; your cart shows how much more you need.",
    "Track an order",
    "Returns",
    "Email support",
    "Ordered at night, and the vegetables were at my door by breakfast.",
    "Meera, Pune",
    "Watch: zoom and language in one minute",
    "Shop by store",
    "Fruit, vegetables and staples, delivered next day in Pune.",
    "Phones, audio and appliances with 3-day delivery.",
    "Medicines and wellness, at your door next day.",
    "Parts and service for your car and bike.",
    "Festive offers on fresh groceries",
    "New offers every day in every store.",
    "Tips for smarter shopping",
    "Search by brand",
    "Check your pincode",
    "Easy returns",
    "Shop in your language",
    "Type a brand name in the search box to see all its products.",
    "See if and when a store delivers to you before you order.",
    "Ask for a return within 7 days, with up to 4 photos.",
    "Choose one of 16 Indian languages and zoom up to 400%.",
};

// Holds the same 27 strings in the same order as kEnglish. The numbers in the text must agree with
// the English ones, since both tables describe the same shop.
const Words kHindi = {
    "त्योहारी बचत ख़त्म होने में",
    "त्योहारी सेल ख़त्म हो गई — हमारे साथ ख़रीदारी के लिए धन्यवाद!",
    "ऑफ़र देखें",
    "बड़ी टोकरी पर मुफ़्त डिलीवरी",
    "ज़्यादातर स्टोर एक तय रकम से ऊपर मुफ़्त पहुँचाते हैं; कार्ट बताता है कि कितना और चाहिए।",
    "ऑर्डर ट्रैक करें",
    "वापसी",
    "सहायता को ईमेल करें",
    "रात को ऑर्डर किया, और सुबह नाश्ते तक सब्ज़ियाँ दरवाज़े पर थीं।",
    "मीरा, पुणे",
    "देखें: एक मिनट में ज़ूम और भाषा",
    "स्टोर के हिसाब से ख़रीदें",
    "फल, सब्ज़ी और राशन, पुणे में अगले दिन डिलीवरी।",
    "फ़ोन, ऑडियो और घरेलू उपकरण, 3 दिन में डिलीवरी।",
    "दवाइयाँ और सेहत का सामान, अगले दिन दरवाज़े पर।",
    "आपकी कार और बाइक के पुर्ज़े और सर्विस।",
    "ताज़ा राशन पर त्योहारी ऑफ़र",
    "हर स्टोर में हर दिन नए ऑफ़र।",
    "समझदारी से ख़रीदारी के सुझाव",
    "ब्रांड से खोजें",
    "अपना पिनकोड जाँचें",
    "आसान वापसी",
    "अपनी भाषा में ख़रीदें",
    "खोज में ब्रांड का नाम लिखें और उसके सारे सामान देखें।",
    "ऑर्डर से पहले देखें कि स्टोर आप तक कब पहुँचाता है।",
    "7 दिन के भीतर, 4 तक फ़ोटो के साथ वापसी माँगें।",
    "16 भारतीय भाषाओं में से चुनें और 400% तक ज़ूम करें।",
};

// Builds the whole set anew for each call, because the sale's end moves with the date and the
// links depend on site. Only the words and the help links change with lang; ids, positions,
// colours and store names stay the same. The match is exact, so "hi-IN" gets English.
json demoItems(const std::string& lang, const std::string& site) {
    const Words& w = lang == "hi" ? kHindi : kEnglish;
    // The query has to stand before the fragment that the items append: "/help/?lang=hi" plus
    // "#returns" opens the Hindi help at its returns entry. The other way round, the language
    // would become part of the fragment and never reach the server.
    const std::string help = site + "/help/" + (lang == "hi" ? "?lang=hi" : "");
    // Ends at 21:00 India time two days on: always ahead, the same all day.
    const std::string saleEnds = dateFromToday(2) + "T21:00";
    // Gives the entries of the "cards" and "slider" items one form. The first store below is
    // written out instead, because it carries an "img" path where these carry an "icon" character.
    auto card = [](const char* icon, const std::string& title, const char* text, const std::string& url) {
        return json{{"icon", icon}, {"title", title}, {"text", text}, {"url", url}};
    };
    // Inside the braces, a list made up of pairs that begin with a string becomes a JSON object;
    // json::array marks the lists that must stay arrays. The "type" goes with the other members: a
    // countdown has "until" and "after", an image has "src", and buttons, cards and sliders have
    // "items". Links are absolute through site, except the mail link, but the picture paths start
    // at the root, so a client has to resolve them against this server.
    return json::array({
        {{"id", "festive-countdown"}, {"pos", "top"}, {"type", "countdown"}, {"title", w.saleTitle},
         {"until", saleEnds}, {"after", w.saleAfter}, {"label", w.saleLabel}, {"url", site + "/store/annapoorna-fresh"},
         {"bg1", "#7C2D12"}, {"bg2", "#BE185D"}, {"color", "#FFFFFF"}},
        {{"id", "free-delivery-note"}, {"pos", "top"}, {"type", "text"}, {"title", w.deliveryTitle},
         {"text", w.deliveryText}},
        {{"id", "quick-links"}, {"pos", "bottom"}, {"type", "buttons"}, {"bg1", "#0F172A"}, {"bg2", "#1E3A8A"},
         {"color", "#E0F2FE"},
         {"items", json::array({{{"label", w.trackLabel}, {"url", help + "#orders-tracking"}},
                                {{"label", w.returnsLabel}, {"url", help + "#returns"}, {"kind", "ghost"}},
                                {{"label", w.mailLabel}, {"url", "mailto:support@talvor.example"}, {"kind", "ghost"}}})}},
        {{"id", "shopper-quote"}, {"pos", "bottom"}, {"type", "quote"}, {"text", w.quoteText}, {"by", w.quoteBy}},
        {{"id", "zoom-video"}, {"pos", "bottom"}, {"type", "video"}, {"title", w.videoTitle},
         {"url", help + "#language-zoom-help"}, {"bg1", "#134E4A"}, {"bg2", "#0F766E"}},
        {{"id", "shop-by-store"}, {"pos", "popup"}, {"type", "cards"}, {"title", w.storesTitle},
         {"bg1", "#312E81"}, {"bg2", "#701A75"}, {"color", "#FDF4FF"},
         {"items", json::array({{{"img", "/img/store/annapoorna-fresh.svg"}, {"title", "Annapoorna Fresh Mart"},
                                 {"text", w.freshText}, {"url", site + "/store/annapoorna-fresh"}},
                                card("⚡", "Volt Bazaar Electronics", w.voltText, site + "/store/volt-bazaar"),
                                card("💊", "Sanjeevani Pharmacy", w.pharmacyText, site + "/store/sanjeevani-pharmacy"),
                                card("🔧", "Torque Auto Parts & Service", w.torqueText, site + "/store/torque-auto")})}},
        {{"id", "festive-banner"}, {"pos", "popup"}, {"type", "image"}, {"src", "/img/places/festive-banner.svg"},
         {"alt", w.bannerAlt}, {"caption", w.bannerCaption}, {"link", site + "/store/annapoorna-fresh"}},
        {{"id", "shopping-tips"}, {"pos", "popup"}, {"type", "slider"}, {"title", w.tipsTitle},
         {"bg1", "#064E3B"}, {"bg2", "#065F46"},
         {"items", json::array({card("🔎", w.tipSearch, w.tipSearchText, help + "#find-products"),
                                card("📍", w.tipPincode, w.tipPincodeText, help + "#delivery-pincode"),
                                card("↩️", w.tipReturns, w.tipReturnsText, help + "#returns"),
                                card("🌐", w.tipLanguage, w.tipLanguageText, help + "#language-zoom-help")})}},
    });
}

// Answers with "ok" and an "items" array in each case. An app without placements gets an empty
// array and no error, so a caller can treat both answers alike.
void placements(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::string app = queryParam(req, "app");
    const std::string lang = queryParam(req, "lang");
    // Both conditions must hold: with the option off, even "shop" gets an empty list, and with it
    // on, another app name or a missing one does too. demoItems runs only when this is true.
    const bool serve = ctx.options.placements && app == "shop";
    sendJson(res, {{"ok", true}, {"items", serve ? demoItems(lang, ctx.publicUrl) : json::array()}});
}

// A festive banner without words, so it suits every language; the caption carries the text.
const char* const kBanner = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1040 440" width="1040" height="440">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#FB923C"/><stop offset="1" stop-color="#DB2777"/></linearGradient></defs>
<rect width="1040" height="440" rx="28" fill="url(#g)"/>
<g fill="#FDE68A" fill-opacity=".85"><circle cx="110" cy="90" r="14"/><circle cx="930" cy="70" r="10"/><circle cx="860" cy="360" r="16"/><circle cx="180" cy="370" r="9"/><circle cx="520" cy="60" r="8"/></g>
<g transform="translate(520 250)">
<path d="M-150 -70h300l28 230h-356z" fill="#fff" fill-opacity=".92"/>
<path d="M-70 -70v-40a70 70 0 0 1 140 0v40" fill="none" stroke="#fff" stroke-width="22"/>
<path d="M-95 40c30 -60 160 -60 190 0c-20 50 -170 50 -190 0z" fill="#16A34A"/>
<circle cx="-40" cy="20" r="34" fill="#EF4444"/><circle cx="45" cy="15" r="30" fill="#F59E0B"/>
</g>
<g fill="none" stroke="#fff" stroke-opacity=".6" stroke-width="6"><path d="M60 220l40 -40 40 40 40 -40"/><path d="M860 220l40 -40 40 40 40 -40"/></g>
</svg>
)svg";

// Serves the same constant bytes to everyone, whatever the placements option says. The 86400
// seconds are one day, so after a change to kBanner under the same path a client may go on showing
// the old picture for that long.
void banner(Context&, const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(kBanner, "image/svg+xml");
}

}  // namespace

// The second path is also the "src" of the festive-banner item in demoItems. Change the two
// together, or the item points to a picture that is not there.
void registerPlacementRoutes(httplib::Server& svr, Context& ctx) {
    svr.Get("/api/v1/apps/placements", withContext(ctx, placements));
    svr.Get("/img/places/festive-banner.svg", withContext(ctx, banner));
}

}  // namespace talvor
