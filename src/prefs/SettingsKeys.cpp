/*
 * Reads and writes TIniFile values through the key table. The fallback for each read comes from
 * the key's default for the given reader, so the same key can default differently for different
 * readers. Integer and Boolean defaults are stored as text and parsed here.
 */
#include "SettingsKeys.h"

namespace lumatrove {

namespace {
int32_t DefaultInteger(const TSettingKey& key, TSettingsReader reader) {
    int32_t value = 0;
    ParseIniInteger(key.DefaultFor(reader), value);
    return value;
}
} // namespace

std::string TSettings::ReadString(const TSettingKey& key, TSettingsReader reader) const {
    auto fallback = key.DefaultFor(reader);
    std::string value = Ini.ReadString(key.Section, key.Name, fallback);
    // For Port, a line "Port=" reads as "21". Integer and Boolean keys ignore this flag.
    if (value.empty() && key.EmptyGivesDefault && key.Type == TKeyType::String)
        value = fallback;
    return value;
}

int32_t TSettings::ReadInteger(const TSettingKey& key, TSettingsReader reader) const {
    return Ini.ReadInteger(key.Section, key.Name, DefaultInteger(key, reader));
}

bool TSettings::ReadBool(const TSettingKey& key, TSettingsReader reader) const {
    return Ini.ReadBool(key.Section, key.Name, DefaultInteger(key, reader) != 0);
}

void TSettings::WriteString(const TSettingKey& key, std::string_view value) {
    // Only the two password keys are Private. The integer and boolean writers never take the
    // private path.
    if (key.Private)
        Ini.WritePrivateString(key.Section, key.Name, value);
    else
        Ini.WriteString(key.Section, key.Name, value);
}

void TSettings::WriteInteger(const TSettingKey& key, int32_t value) {
    Ini.WriteInteger(key.Section, key.Name, value);
}

void TSettings::WriteBool(const TSettingKey& key, bool value) {
    Ini.WriteBool(key.Section, key.Name, value);
}

} // namespace lumatrove
