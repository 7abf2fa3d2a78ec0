// Feature negotiation: FEAT, CLNT, machine listings, languages, SYST and SITE ZONE.

#include "Errors.h"
#include "Session.h"
#include "net/TextLines.h"

namespace lumatrove {

namespace {

// The feature line whose first word is `name` (compared in upper case), or null.
const std::string* FindFeature(const std::vector<std::string>& features, std::string_view name) {
    for (const auto& line : features) {
        std::string_view text = TrimControlLeft(line);
        // Only the upper-cased first word is compared, so callers must pass `name` in upper case;
        // a line with no blank compares as a whole.
        if (UpperCase(text.substr(0, text.find(' '))) == name)
            return &line;
    }
    return nullptr;
}

// The text after the first word of a feature line.
std::string_view Parameters(const std::string& line) {
    std::string_view text = TrimControlLeft(line);
    auto space = text.find(' ');
    // A feature with no blank has empty parameters.
    return space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool TNetFTP::HasFeature(std::string_view name) const {
    return FindFeature(ServerFeatures, name) != nullptr;
}

std::vector<std::string> TNetFTP::FeatureFacts(std::string_view name) const {
    std::vector<std::string> facts;
    const std::string* line = FindFeature(ServerFeatures, name);
    if (!line)
        return facts;
    std::string_view rest = TrimControl(Parameters(*line));
    // Splits on ';' and trims each piece: "LANG EN*;FR" gives "EN*" and "FR", and "a;;b" keeps an
    // empty middle fact.
    while (!rest.empty()) {
        auto semicolon = rest.find(';');
        facts.emplace_back(TrimControl(rest.substr(0, semicolon)));
        if (semicolon == std::string_view::npos)
            break;
        rest.remove_prefix(semicolon + 1); // a trailing ";" leaves nothing to add
    }
    return facts;
}

void TNetFTP::SendFeatureCommands() {
    // Facts already known skip the FEAT exchange.
    if (KnownFacts) {
        ServerFeatures = KnownFacts->Features;
    } else {
        SendCommand("FEAT");
        ServerFeatures = LastReply.Text;
        // Drops the reply's first and last lines, which frame the feature list, and keeps the
        // lines in between.
        if (!ServerFeatures.empty())
            ServerFeatures.erase(ServerFeatures.begin());
        if (!ServerFeatures.empty())
            ServerFeatures.pop_back();
    }

    // This can only turn extended ports off; the server must list both EPRT and EPSV for them to
    // stay on.
    if (ExtendedPortsActive)
        ExtendedPortsActive = HasFeature("EPRT") && HasFeature("EPSV");
    const std::string identification = ClientInfo.ClientIdentification();
    if (!identification.empty() && HasFeature("CLNT"))
        SendCommand("CLNT " + identification);
    // Machine listings need both the UseMLIS setting and a server that lists MLSD or MLST.
    MachineListingActive = UseMLIS && (HasFeature("MLSD") || HasFeature("MLST"));
    ServerLanguages = FeatureFacts("LANG");
}

bool TNetFTP::SiteZoneSupported() const {
    if (!GreetingReply.Text.empty()) {
        const std::string& banner = GreetingReply.Text.front();
        // A match against these greeting prefixes is enough, without looking at the features.
        for (const char* server :
             {"Serv-U ", "BPFTP Server ", "TitanFTP server ", "Titan FTP Server "})
            if (StartsWith(banner, server))
                return true;
    }
    const std::string* site = FindFeature(ServerFeatures, "SITE");
    if (!site)
        return false;
    std::string_view rest = Parameters(*site);
    for (;;) {
        auto semicolon = rest.find(';');
        // Each ';' piece of the SITE parameters is compared to "ZONE" in upper case, without
        // trimming.
        if (UpperCase(rest.substr(0, semicolon)) == "ZONE")
            return true;
        if (semicolon == std::string_view::npos)
            return false;
        rest.remove_prefix(semicolon + 1);
    }
}

void TNetFTP::SendSiteZone() {
    // 210 UTC-300: the server's offset in minutes, west of universal time positive.
    if (SendCommand("SITE ZONE") != 210 || LastReply.Text.empty())
        return;
    const std::string& line = LastReply.Text.front();
    long long minutes = 0;
    // A line too short to hold an offset, or one that fails to parse, gives an offset of 0.
    if (line.size() <= 3 ||
        !ParseDecimal(std::string_view(line).substr(3), minutes, -2147483648LL, 2147483647LL))
        minutes = 0;
    // A positive (west) minute count becomes a negative difference, so 300 gives -5 hours, the
    // same east-positive sign LocalUtcOffset uses; a day or more throws EConvertError.
    ServerTimeZone.GMTOffset = MinutesToTimeDifference(static_cast<int>(minutes), minutes > 0);
    ServerTimeZone.GMTOffsetAvailable = true;
}

} // namespace lumatrove
