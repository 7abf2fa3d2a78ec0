#include "Prompts.h"

#include <stdexcept>

namespace lumatrove {

namespace {
std::shared_ptr<Prompts>& Current() {
    static std::shared_ptr<Prompts> prompts;
    return prompts;
}
} // namespace

Prompts& AppPrompts() {
    if (!Current())
        throw std::logic_error("no prompts installed");
    return *Current();
}

void SetAppPrompts(std::shared_ptr<Prompts> prompts) {
    Current() = std::move(prompts);
}

std::string ErrorBoxText(std::string message) {
    // A server's text ends in CR LF: the box shows no empty line, and the "." follows the text.
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n'))
        message.pop_back();
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

void ShowFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        AppPrompts().ErrorBox(ErrorBoxText(e.what()));
    } catch (...) {
        AppPrompts().ErrorBox("An unknown failure occurred.");
    }
}

} // namespace lumatrove
