#pragma once
// Every modal interaction of the program goes through this one seam: message boxes, text
// prompts, the question about a server's certificate, the folder-browse dialog, opening a file
// or the help document, and the application-wide error box. The windows' implementation shows real
// dialogs; tests install a scripted one that records what was shown and answers as told.

#include "CertificateQuestion.h"

#include <exception>
#include <memory>
#include <string>

namespace lumatrove {

enum class TMsgIcon { Information, Confirmation, Warning, Error };
enum class TMsgButtons { Ok, YesNo, OkCancel };
enum class TMsgAnswer { Ok, Yes, No, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;

    virtual TMsgAnswer Message(const std::string& caption, const std::string& text, TMsgIcon icon,
                               TMsgButtons buttons) = 0;
    // A one-field prompt with OK and Cancel; `value` holds the proposal and, on OK, the answer.
    // At most 255 characters can be typed.
    virtual bool Query(const std::string& caption, const std::string& prompt,
                       std::string& value) = 0;
    // The folder-browse dialog; false when cancelled.
    virtual bool BrowseFolder(const std::string& title, std::string& folder) = 0;
    // Opens a file with its program, or with the text viewer when `asText`.
    virtual void OpenFile(const std::string& path, bool asText) = 0;
    // Shows the help document; false when no program on this desktop could be asked to.
    virtual bool OpenHelp(const std::string& path) = 0;
    // The application-wide error box: caption "Lumatrove", error icon, OK.
    virtual void ErrorBox(const std::string& text) = 0;
    // A server certificate nobody vouched for: trust it always, this time only, or not at all.
    // Prompts that cannot ask refuse it.
    virtual TTrustAnswer TrustCertificate(const TCertificateQuestion&) { return TTrustAnswer::No; }
    // Closes the certificate question, when one is open, as refused: the session that asked it
    // has stopped waiting (a disconnect, the window closing).
    virtual void WithdrawCertificateQuestion() {}
};

// The prompts in use; the application installs its own at start, tests their scripted one.
Prompts& AppPrompts();
void SetAppPrompts(std::shared_ptr<Prompts> prompts);

} // namespace lumatrove

namespace lumatrove {

// A failure that carries no message for the user: the error box shows nothing for it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The message as the error box shows it: line ends at its end removed, then "." appended when
// the last character sorts after ".".
std::string ErrorBoxText(std::string message);

// Shows a failure that escaped a handler in the error box (nothing for an abort).
void ShowFailure(std::exception_ptr failure);

// Runs a window handler; whatever escapes it goes to the error box and the program goes on.
template <class Handler> void Guarded(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        ShowFailure(std::current_exception());
    }
}

} // namespace lumatrove
