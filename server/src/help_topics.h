#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace talvor {

using json = nlohmann::json;

// The help topics of a family app in one language: each topic's own translation where it has one,
// English otherwise. None for an app without help here.
std::optional<json> helpTopics(const std::string& app, const std::string& lang);

struct HelpAnswer {
    std::string answer;  // plain text; "**" marks the topic's title
    json sources;        // the topics the answer was drawn from, best first
};

// Answers a question from the app's topics alone: the topics whose words best match the question's.
HelpAnswer answerQuestion(const std::string& app, const std::string& question, const std::string& lang);

}  // namespace talvor
