#pragma once
// The pitch of A4 typed as text (the --reference option): the whole text must be a whole number of Hz
// within the pitch reference's range, spaces around it aside. "4400" is not 440 and "442abc" not 442.

#include <QString>

#include <optional>

namespace ReferenceText {

// The pitch of A4 the text gives, or nothing when it is no whole number or out of range.
std::optional<int> parseReferenceHz(const QString& text);

} // namespace ReferenceText
