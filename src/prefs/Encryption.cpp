/*
 * Maps a stored number back to its encryption choice.
 */
#include "Encryption.h"

namespace lumatrove {

TEncryption EncryptionFromNumber(int32_t number) {
    // Outside 0 to 3, such as 4 or -1, reads as Plain.
    if (number < 0 || number >= static_cast<int32_t>(EncryptionTexts.size()))
        return TEncryption::Plain;
    return static_cast<TEncryption>(number);
}

} // namespace lumatrove
