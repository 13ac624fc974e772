/*
 * Answers questions from a built-in list of help topics by comparing words. The JSON text is
 * parsed once and shared unchanged; helpTopics hands out copies with one language's translations
 * laid over the English. answerQuestion splits the question into words, drops those that carry no
 * meaning, and scores the rest against the weighted fields of each topic in both the asked
 * language and English. The best topic supplies the answer text, and close runners-up are named as
 * further reading. The localised list and the shared one must keep the same order, because one
 * index is used for both.
 */
#include "help_topics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_set>
#include <vector>

#include "http_util.h"

namespace talvor {
namespace {

// The topics are compiled in as a string literal, so a change to them takes effect with a rebuild.
const char* const kShopTopics =
#include "help_topics.inc"
    ;

// Parsed on the first call; the language makes this static's initialisation safe when several
// requests arrive at once. Malformed topics would throw from that first use, not at program start.
const json& shopTopics() {
    static const json topics = json::parse(kShopTopics);
    return topics;
}

// A topic as a reader of `lang` sees it: translated fields over the English ones, no translations inside.
json localised(const json& topic, const std::string& lang) {
    // Work on a copy, since the shared document must keep its translations for later calls. The
    // lookup below therefore reads from topic, not from out, where they have just been erased.
    json out = topic;
    out.erase("i18n");
    auto tr = topic.find("i18n");
    if (tr != topic.end() && tr->contains(lang))
        for (const auto& [key, value] : (*tr)[lang].items()) out[key] = value;
    return out;
}

// Words of a text: ASCII letters and digits lower-cased, other scripts kept whole; the Devanagari
// full stops and all ASCII punctuation split words.
std::vector<std::string> words(const std::string& text) {
    std::string spaced = text;
    // These marks are three bytes, each 0x80 or above, so the loop below would take them for
    // letters and glue two words together. One space replaces the three bytes.
    for (const char* stop : {"\xE0\xA5\xA4", "\xE0\xA5\xA5"}) {  // । ॥
        for (size_t at = spaced.find(stop); at != std::string::npos; at = spaced.find(stop, at)) spaced.replace(at, 3, " ");
    }
    std::vector<std::string> out;
    std::string word;
    for (unsigned char c : spaced) {
        // Bytes from 0x80 up are parts of UTF-8 characters and stay in the word. "GST-bill, कैसे"
        // gives "gst", "bill" and "कैसे". The unsigned type matters: negative values are not valid
        // input for isalnum and tolower.
        if (c >= 0x80 || std::isalnum(c)) {
            word += static_cast<char>(std::tolower(c));
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// Words that say nothing about which topic is meant.
const std::unordered_set<std::string>& stopWords() {
    static const std::unordered_set<std::string> stop = {
        "a", "an", "the", "i", "my", "me", "we", "our", "to", "do", "does", "did", "how", "can", "could", "what",
        "is", "are", "was", "of", "in", "on", "for", "and", "or", "with", "it", "its", "this", "that", "you",
        "your", "from", "be", "when", "why", "which", "who", "want", "please", "app", "get", "if", "at",
        "by", "so", "not", "no", "have", "has", "will", "would", "should", "there", "any", "some", "about", "tell",
        "help", "use", "using", "way",
        "मैं", "मेरा", "मेरी", "मेरे", "मुझे", "हम", "कैसे", "क्या", "है", "हैं", "था", "थी", "को", "का", "की", "के", "में",
        "से", "पर", "और", "या", "यह", "वह", "ये", "वो", "कर", "करें", "करूँ", "करूं", "करना", "सकता", "सकती", "सकते",
        "हो", "होता", "होती", "होगा", "जब", "कब", "क्यों", "लिए", "भी", "तो", "ना", "नहीं", "अपना",
        "अपनी", "अपने", "एक", "कोई", "कुछ", "चाहिए", "चाहता", "चाहती", "ऐप", "मदद", "बताएँ", "बताइए"};
    return stop;
}

// How strongly a field's words point at its topic.
struct Field {
    const char* key;
    double weight;
};
// The position in this table is also the index into a topic's word sets in answerQuestion, which
// are built by walking it in order.
constexpr Field kFields[] = {{"title", 3.0}, {"tags", 3.0}, {"summary", 2.0}, {"steps", 1.2},
                             {"purpose", 1.0}, {"flow", 0.6}, {"tips", 0.6}};

// Takes a member that is one string or a list of strings. As a set, it counts a word repeated
// within the field once.
std::set<std::string> fieldWords(const json& topic, const char* key) {
    std::set<std::string> out;
    auto add = [&out](const json& v) {
        if (!v.is_string()) return;
        for (auto& w : words(v.get<std::string>())) out.insert(std::move(w));
    };
    auto it = topic.find(key);
    if (it == topic.end()) return out;
    if (it->is_array())
        for (const auto& v : *it) add(v);
    else
        add(*it);
    return out;
}

// 1 for the same word; 0.7 when one is the start of the other and both are long enough to mean
// the same thing ("return" and "returns", "cancel" and "cancelled"); else 0.
double match(const std::string& asked, const std::set<std::string>& field) {
    if (field.count(asked)) return 1.0;
    // Sizes are in bytes: "tax" is too short to match "taxes", but a Hindi word of two code points
    // has six bytes and may match by its start.
    if (asked.size() < 4) return 0.0;
    for (const auto& w : field) {
        if (w.size() < 4) continue;
        if (w.starts_with(asked) || asked.starts_with(w)) return 0.7;
    }
    return 0.0;
}

std::string joinTitles(const std::vector<json>& topics, size_t from) {
    std::string out;
    for (size_t i = from; i < topics.size(); ++i) {
        if (!out.empty()) out += ", ";
        out += topics[i].value("title", "");
    }
    return out;
}

}  // namespace

// An unknown app gives no value, while an unknown language still gives the topics, in English. The
// result is a fresh copy that the caller may change.
std::optional<json> helpTopics(const std::string& app, const std::string& lang) {
    if (app != "shop") return std::nullopt;
    json out = json::array();
    for (const auto& topic : shopTopics()) out.push_back(localised(topic, lang));
    return out;
}

HelpAnswer answerQuestion(const std::string& app, const std::string& question, const std::string& lang) {
    const bool hindi = lang == "hi";
    const auto topics = helpTopics(app, lang);
    std::vector<std::string> asked;
    // A word asked twice is kept once, so repeating it does not raise a topic's score.
    for (auto& w : words(question))
        if (!stopWords().count(w) && std::find(asked.begin(), asked.end(), w) == asked.end()) asked.push_back(std::move(w));

    struct Scored {
        double score = 0;
        size_t index = 0;
    };
    std::vector<Scored> scored;
    if (topics && !asked.empty()) {
        const size_t n = topics->size();
        std::vector<std::vector<std::set<std::string>>> fields(n);
        // Shoppers often mix English words into a question in their own language: both count.
        const json& english = shopTopics();
        for (size_t i = 0; i < n; ++i)
            for (const auto& f : kFields) {
                auto words = fieldWords((*topics)[i], f.key);
                words.merge(fieldWords(english[i], f.key));
                fields[i].push_back(std::move(words));
            }
        // Entry i stands for topic i until the sort below, and the scoring loop relies on that;
        // afterwards only the stored index leads back to the topic.
        for (size_t i = 0; i < n; ++i) scored.push_back({0, i});
        for (const auto& word : asked) {
            // Words found in many topics count for less than words found in one.
            std::vector<double> best(n, 0.0);
            size_t holders = 0;
            for (size_t i = 0; i < n; ++i) {
                // The strongest field counts in full, the others a little: a word that runs through
                // the whole topic points at it more than one that appears once in passing.
                double strongest = 0, all = 0;
                for (size_t f = 0; f < std::size(kFields); ++f) {
                    const double m = match(word, fields[i][f]) * kFields[f].weight;
                    strongest = std::max(strongest, m);
                    all += m;
                }
                // A word in both title and steps gives 3.0 + 0.3 * 1.2 = 3.36, so a full title
                // match still outweighs the extra fields.
                best[i] = strongest + 0.3 * (all - strongest);
                if (best[i] > 0) ++holders;
            }
            // A word no topic holds adds nothing, and going on would divide by zero.
            if (holders == 0) continue;
            // With 12 topics, a word held by one weighs ln(13), about 2.56, and a word held by all
            // 12 weighs ln(2), about 0.69: common words count less but never nothing.
            const double rarity = std::log(1.0 + static_cast<double>(n) / static_cast<double>(holders));
            for (size_t i = 0; i < n; ++i) scored[i].score += best[i] * rarity;
        }
        // Stable, so topics with equal scores keep their order in the topic list.
        std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    }

    HelpAnswer out;
    out.sources = json::array();
    std::vector<json> used;
    const double top = scored.empty() ? 0.0 : scored.front().score;
    for (const auto& s : scored) {
        // The list is sorted, so the first miss ends it. Scores 8, 5 and 3 keep the first two, as
        // the bar is 4. The test on top is needed when all scores are 0, since 0 is not below half
        // of 0.
        if (top <= 0 || s.score < top * 0.5 || used.size() == 3) break;
        used.push_back((*topics)[s.index]);
    }
    if (used.empty()) {
        out.answer = hindi ? "मदद के विषयों में इसका जवाब नहीं मिला। दूसरे शब्दों में पूछकर देखें, या सहायता से संपर्क करें — हम आपके फ़ोन या ईमेल पर जवाब देंगे।"
                           : "I could not find an answer to that in the help topics. Try asking in other words, or use "
                             "Contact support and we will reply on your phone or email.";
        return out;
    }

    const json& best = used.front();
    std::string text = "**" + best.value("title", "") + "** — " + best.value("summary", "");
    const std::string purpose = best.value("purpose", "");
    if (!purpose.empty()) text += "\n\n" + purpose;
    if (best.contains("steps") && best["steps"].is_array() && !best["steps"].empty()) {
        text += hindi ? "\n\nचरण:" : "\n\nSteps:";
        // Counts the steps actually written, so a skipped non-string entry leaves no gap in the
        // numbering.
        int n = 0;
        for (const auto& step : best["steps"])
            if (step.is_string()) text += "\n" + std::to_string(++n) + ". " + step.get<std::string>();
    }
    if (best.contains("tips") && best["tips"].is_array() && !best["tips"].empty() && best["tips"][0].is_string())
        text += (hindi ? "\n\nसुझाव: " : "\n\nTip: ") + best["tips"][0].get<std::string>();
    if (used.size() > 1) text += (hindi ? "\n\nयह भी देखें: " : "\n\nSee also: ") + joinTitles(used, 1) + ".";
    out.answer = text;
    for (const auto& topic : used) out.sources.push_back(topic);
    return out;
}

}  // namespace talvor
