#pragma once
// Prompts for window tests: every interaction is recorded, and answers come from a script.

#include "prefs/Prompts.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace lumatrove::test {

class ScriptedPrompts : public Prompts {
public:
    std::vector<std::string> Shown; // "caption|text" of messages, "error|text" of the error box
    std::deque<TMsgAnswer> Answers; // for questions; Yes/OK when empty
    std::deque<std::pair<bool, std::string>> QueryAnswers;
    std::deque<std::pair<bool, std::string>> Folders;
    std::vector<std::string> Opened;
    std::function<void()> OnMessage; // runs inside the next message, before it is answered
    std::function<void()> OnQuery;   // runs inside the next text prompt, before it is answered
    std::vector<TCertificateQuestion> Certificates; // every certificate question, in order
    std::deque<TTrustAnswer> TrustAnswers;          // No when empty
    std::function<void()> OnCertificate;            // runs inside the next certificate question
    int Withdrawn = 0; // how often an open certificate question was withdrawn

    TMsgAnswer Message(const std::string& caption, const std::string& text, TMsgIcon,
                       TMsgButtons buttons) override {
        Shown.push_back(caption + "|" + text);
        if (OnMessage) {
            auto run = std::move(OnMessage);
            OnMessage = nullptr;
            run();
        }
        if (Answers.empty())
            return buttons == TMsgButtons::YesNo ? TMsgAnswer::Yes : TMsgAnswer::Ok;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    bool Query(const std::string& caption, const std::string& prompt, std::string& value) override {
        Shown.push_back(caption + "|" + prompt + "|" + value);
        if (OnQuery) {
            auto run = std::move(OnQuery);
            OnQuery = nullptr;
            run();
        }
        if (QueryAnswers.empty())
            return false;
        auto [ok, text] = QueryAnswers.front();
        QueryAnswers.pop_front();
        if (ok)
            value = text;
        return ok;
    }
    bool BrowseFolder(const std::string& title, std::string& folder) override {
        Shown.push_back("browse|" + title);
        if (Folders.empty())
            return false;
        auto [ok, chosen] = Folders.front();
        Folders.pop_front();
        if (ok)
            folder = chosen;
        return ok;
    }
    void OpenFile(const std::string& path, bool asText) override {
        Opened.push_back((asText ? "text:" : "open:") + path);
    }
    bool HelpOpens = true; // whether a viewer takes the help document
    bool OpenHelp(const std::string& path) override {
        Opened.push_back("help:" + path);
        return HelpOpens;
    }
    void ErrorBox(const std::string& text) override { Shown.push_back("error|" + text); }
    TTrustAnswer TrustCertificate(const TCertificateQuestion& question) override {
        Certificates.push_back(question);
        Asking = true;
        if (OnCertificate) {
            auto run = std::move(OnCertificate);
            OnCertificate = nullptr;
            run();
        }
        Asking = false;
        if (TrustAnswers.empty())
            return TTrustAnswer::No;
        auto answer = TrustAnswers.front();
        TrustAnswers.pop_front();
        return answer;
    }
    void WithdrawCertificateQuestion() override { Withdrawn += Asking; }

    bool Asking = false; // inside a certificate question

    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const auto& s : Shown)
            if (s.rfind("error|", 0) == 0)
                errors.push_back(s.substr(6));
        return errors;
    }
};

} // namespace lumatrove::test
